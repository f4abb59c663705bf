// A delivery ticket on a real terminal: shows a form, takes the gallons, and
// stores them in a SMALLINT tally, which a large delivery overflows, so the
// program ends through the standard error check. The terminal test runs it
// in tmux to see the screen used and the terminal given back on the way out.
//
//   screen_demo [--pid-file PATH] [--keep-interrupt]
//
// --keep-interrupt leaves Control-C ending the program, as it does before a
// program defers the interrupt.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "screen/form.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "value/record.h"

namespace {

const rt::FormDef kTicket{
    .picture = R"(
  Delivery ticket

  Carrier          [f00       ]
  Gallons          [f01       ]
)",
    .fields =
        {
            {.name = "carrier",
             .tag = "f00",
             .type = rt::formonly(),
             .comment = "Enter the carrier code",
             .upshift = true},
            {.name = "gallons",
             .tag = "f01",
             .type = rt::formonly(rt::TypeInfo::integer()),
             .comment = "Enter the gallons delivered"},
        },
    .records = {},
};

struct Ticket {
  rt::Char<10> carrier;
  rt::Integer gallons;
  RT_FIELDS(carrier, gallons)
};

}  // namespace

int main(int argc, char** argv) {
  bool defer = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep-interrupt") == 0) defer = false;
    if (std::strcmp(argv[i], "--pid-file") == 0 && i + 1 < argc)
      if (FILE* f = std::fopen(argv[i + 1], "w")) {
        std::fprintf(f, "%d\n", int(::getpid()));
        std::fclose(f);
      }
  }
  if (defer) rt::defer_interrupt();
  rt::options().input_wrap = true;
  rt::register_form("ticket", kTicket);
  rt::open_form("t1", "ticket");
  rt::display_form("t1");
  rt::display_at("Screen demo", 1, 1);

  Ticket t;
  rt::Input in(rt::into(t), rt::fields("carrier", "gallons"), rt::WithDefaults);
  in.after_input([&](rt::InputCtl& ctl) {
    if (rt::int_flag) return ctl.exit_input();
    if (t.gallons.is_null()) {
      rt::error("Enter the gallons");
      ctl.go_to("gallons");
    }
  });
  in.run();
  if (rt::int_flag) return 0;

  rt::SmallInt tally;
  tally = t.gallons;  // more than 32767 gallons ends the program here
  rt::message("Tally " + tally.to_text());
  rt::read_key();
  return 0;
}
