// The parameter form "bdsched": the path of the state file, the period and
// the four blend product codes, on a form area of 68 columns by 13 lines.
// All seven fields are form-only; the comments, autonext on the dates and
// upshift on the product codes are the field attributes.
#include <string>

#include "bdsched/bdsched.h"
#include "screen/form.h"

namespace bdsched {
namespace {

constexpr int kFormColumns = 68;

// Columns count from 1: "Ascii" stands in column 11, the path field in
// columns 36 to 66 between its delimiters.
constexpr const char* kPicture = R"(


          Ascii file path         [f00                            ]

          Date Range              [f01       ] to [f02       ]

          Clear Bio B05 Prod Code [f03       ]
          Clear Bio B20 Prod Code [f04       ]
          Dyed Bio D05 Prod Code  [f05       ]
          Dyed Bio D20 Prod Code  [f06       ]



)";

// The picture with every line blank padded to the form's width, so that the
// form covers its whole area when it is displayed.
std::string padded_picture() {
  std::string out;
  std::string_view p = kPicture;
  p.remove_prefix(1);  // the newline after R"(
  size_t start = 0;
  while (start < p.size()) {
    size_t nl = p.find('\n', start);
    std::string line(p.substr(start, nl - start));
    line.resize(kFormColumns, ' ');
    out += "\n" + line;
    start = nl + 1;
  }
  return out + "\n";
}

const char* const kProductComment = "Enter your product code for this Michigan Bio Diesel product";

}  // namespace

void register_bdsched_form() {
  const rt::FormDef def{
      .picture = padded_picture(),
      .fields =
          {
              {.name = "path",
               .tag = "f00",
               .type = rt::formonly(),
               .comment = "Default = $HOME/blender"},
              {.name = "begdate",
               .tag = "f01",
               .type = rt::formonly(rt::TypeInfo::date()),
               .comment = "Enter the starting date range",
               .autonext = true},
              {.name = "enddate",
               .tag = "f02",
               .type = rt::formonly(rt::TypeInfo::date()),
               .comment = "Enter the ending date range",
               .autonext = true},
              {.name = "prod1",
               .tag = "f03",
               .type = rt::formonly(),
               .comment = kProductComment,
               .upshift = true},
              {.name = "prod2",
               .tag = "f04",
               .type = rt::formonly(),
               .comment = kProductComment,
               .upshift = true},
              {.name = "prod3",
               .tag = "f05",
               .type = rt::formonly(),
               .comment = kProductComment,
               .upshift = true},
              {.name = "prod4",
               .tag = "f06",
               .type = rt::formonly(),
               .comment = kProductComment,
               .upshift = true},
          },
      .records = {},
  };
  rt::register_form("bdsched", def);
}

}  // namespace bdsched
