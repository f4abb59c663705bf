// The two screens of the pump maintenance: the main pump form "dispmnt"
// (shown as f1 for the whole run) and the blend formula form "dispmnt2"
// (shown as f2 in window w1 while a formula is entered), each a picture of
// the screen and a table of its fields.
#include <string>
#include <string_view>

#include "dispmnt.h"
#include "screen/form.h"

namespace dispmnt {
namespace {

using rt::column;
using rt::formonly;
using rt::TypeInfo;

// A picture of `lines` lines, every one padded with blanks to `width`
// columns, so that the form keeps its size although the source holds no
// trailing blanks.
std::string sized(std::string_view picture, int lines, int width) {
  if (!picture.empty() && picture.front() == '\n') picture.remove_prefix(1);
  // The result starts with exactly one line break whether or not the picture had one: "a" and
  // "\na" give the same text.
  std::string out = "\n";
  int n = 0;
  // Runs on until the picture is used up and the count is reached, so `lines` is a minimum: a
  // longer picture is kept whole, a shorter one gets blank lines at the bottom. The main form has
  // 14 lines in the source and is asked for 18, so four are added; the blend form has 11 and gets
  // three more to make 14.
  while (!picture.empty() || n < lines) {
    size_t nl = picture.find('\n');
    // With no line break left, find gives npos and substr takes all the rest. Once the picture is
    // used up that rest is empty, which yields the blank filler lines.
    std::string line(picture.substr(0, nl));
    // Steps past the line and its break; only the view moves, the literal stays as it is. The test
    // for npos matters because npos + 1 wraps round to 0: nothing would be removed and an unended
    // last line would be read again for ever.
    picture.remove_prefix(nl == std::string_view::npos ? picture.size() : nl + 1);
    // Pads only: a line already wider than `width` is neither cut nor reported, so a field added
    // at the right edge may need a larger width in the call. The length is counted in bytes, which
    // equals columns as long as the picture is plain ASCII.
    if (int(line.size()) < width) line.resize(size_t(width), ' ');
    out += line + "\n";
    ++n;
  }
  return out;
}

// Lines 1 and 2 stay empty: the banner and the menu stand above the form.
const rt::FormDef kDispmnt{
    .picture = sized(R"(


   Profit Center   [f00  ]        [f01                                  ]
   Pump Number     [f02  ]

   Pump Class      [f03  ]        [f04                                  ]
   Product Code    [f05             ] [f06                              ]
   Blended Product [a ]
   POS Product     [f07]
   Tank Number     [f08  ]
   Tax Use Group   [f09     ]     [f10                                  ]

                          Price               Units               Amount
   Last Entered    [f11        ]     [f12          ]     [f13           ]
)",
                     18, 74),
    .fields =
        {
            {.name = "rspf_prft_ctr",
             .tag = "f00",
             .type = column("rs_pump.rspf_prft_ctr", TypeInfo::smallint()),
             .comment = "Enter a profit center number"},
            {.name = "prft_name", .tag = "f01", .type = formonly(), .reverse = true},
            {.name = "rspf_pumpnum",
             .tag = "f02",
             .type = column("rs_pump.rspf_pumpnum", TypeInfo::smallint()),
             .comment = "Enter a pump number"},
            {.name = "rspf_class",
             .tag = "f03",
             .type = column("rs_pump.rspf_class", TypeInfo::char_(5)),
             .comment = "Enter the pump class for this pump",
             .upshift = true},
            {.name = "pump_class_desc", .tag = "f04", .type = formonly(), .reverse = true},
            {.name = "ivh_product",
             .tag = "f05",
             .type = column("inv_header.ivh_product", TypeInfo::char_(16)),
             .comment = "Enter the product code"},
            {.name = "prod_desc", .tag = "f06", .type = formonly(), .reverse = true},
            {.name = "rspf_blend",
             .tag = "a",
             .type = column("rs_pump.rspf_blend", TypeInfo::char_(1)),
             .comment = "Is this product blended at the pump, Y or N?",
             .upshift = true},
            {.name = "rspf_pos_xref",
             .tag = "f07",
             .type = column("rs_pump.rspf_pos_xref", TypeInfo::char_(3)),
             .comment = "Enter the POS fuel grade ID"},
            {.name = "rspf_tank_nbr",
             .tag = "f08",
             .type = column("rs_pump.rspf_tank_nbr", TypeInfo::char_(5)),
             .comment = "Enter the tank number this pump is attached to"},
            {.name = "rspf_use_g",
             .tag = "f09",
             .type = column("rs_pump.rspf_use_g", TypeInfo::char_(8)),
             .comment = "Enter the tax use group of the pump",
             .upshift = true},
            {.name = "tu_description", .tag = "f10", .type = formonly(), .reverse = true},
            {.name = "rspf_last_price",
             .tag = "f11",
             .type = column("rs_pump.rspf_last_price", TypeInfo::decimal(8, 4)),
             .comment = "Enter the last entered price"},
            {.name = "rspf_last_gal",
             .tag = "f12",
             .type = column("rs_pump.rspf_last_gal", TypeInfo::decimal(19, 2)),
             .comment = "Enter the last entered unit readings"},
            {.name = "rspf_last_dol",
             .tag = "f13",
             .type = column("rs_pump.rspf_last_dol", TypeInfo::decimal(19, 2)),
             .comment = "Enter the last entered amount readings"},
        },
    // The entry's course: down the left-hand column, then along the readings.
    .records = {{"sr",
                 {"rspf_prft_ctr", "rspf_pumpnum", "rspf_class", "ivh_product", "rspf_blend",
                  "rspf_pos_xref", "rspf_tank_nbr", "rspf_use_g", "rspf_last_price",
                  "rspf_last_gal", "rspf_last_dol"}}},
};

// The key of the blend pump at the top is shown only; the three source
// pumps stand side by side, each with its share and its product.
const rt::FormDef kDispmnt2{
    .picture = sized(R"(


 Profit Center   [f01  ] [f02                                  ]
 Pump Number     [f03  ]

 *----- Product 1 -----*   *----- Product 2 -----*   *----- Product 3 -----*
 Pump      [f04  ]         Pump      [f06  ]         Pump      [f08  ]
 Percent     [f05]         Percent     [f07]         Percent     [f09]

 Product Description       Product Description       Product Description
 [f10                  ]   [f11                  ]   [f12                  ]
)",
                     14, 77),
    .fields =
        {
            {.name = "rspf_prft_ctr", .tag = "f01", .type = formonly(), .reverse = true},
            {.name = "prft_name", .tag = "f02", .type = formonly(), .reverse = true},
            {.name = "rspf_pumpnum", .tag = "f03", .type = formonly(), .reverse = true},
            {.name = "rspf_blnd_pumpnum1",
             .tag = "f04",
             .type = column("rs_pump.rspf_blnd_pumpnum1", TypeInfo::smallint()),
             .comment = "Enter 1st product pump number"},
            {.name = "rspf_blnd_perc1",
             .tag = "f05",
             .type = column("rs_pump.rspf_blnd_perc1", TypeInfo::smallint()),
             .comment = "Enter 1st product percentage of blend"},
            {.name = "rspf_blnd_pumpnum2",
             .tag = "f06",
             .type = column("rs_pump.rspf_blnd_pumpnum2", TypeInfo::smallint()),
             .comment = "Enter 2nd product pump number"},
            {.name = "rspf_blnd_perc2",
             .tag = "f07",
             .type = column("rs_pump.rspf_blnd_perc2", TypeInfo::smallint()),
             .comment = "Enter 2nd product percentage of blend"},
            {.name = "rspf_blnd_pumpnum3",
             .tag = "f08",
             .type = column("rs_pump.rspf_blnd_pumpnum3", TypeInfo::smallint()),
             .comment = "Enter 3rd product pump number (optional)"},
            {.name = "rspf_blnd_perc3",
             .tag = "f09",
             .type = column("rs_pump.rspf_blnd_perc3", TypeInfo::smallint()),
             .comment = "Enter 3rd product percentage of blend (optional)"},
            {.name = "product1_desc", .tag = "f10", .type = formonly(), .reverse = true},
            {.name = "product2_desc", .tag = "f11", .type = formonly(), .reverse = true},
            {.name = "product3_desc", .tag = "f12", .type = formonly(), .reverse = true},
        },
    .records = {},
};

}  // namespace

// The definition lives for the whole run, so the reference may be kept. It is built during static
// initialisation, because its picture is computed by sized(); initialisers in other source files
// must not rely on it. Its screen record sr lists eleven fields in the same order as the variables
// input_data binds, so a field added, removed or moved in one place must be changed in the other
// too.
const rt::FormDef& dispmnt_form() {
  return kDispmnt;
}

// Same lifetime and start-up rule as dispmnt_form. This form declares no screen record;
// input_blend passes "rs_pump" where input_data passes "sr", and the six fields it enters are
// columns of that table.
const rt::FormDef& dispmnt2_form() {
  return kDispmnt2;
}

// pump_maint calls this before it opens its first form, since forms are opened by name. Both are
// registered together, so that input_blend can open the second one later in the run without any
// set-up of its own.
void register_forms() {
  // The name must stay the same as the one given to open_form for f1.
  rt::register_form("dispmnt", kDispmnt);
  // Likewise for f2, which is opened only when a pump with blend "Y" is entered, so a mismatch
  // here would not show at program start.
  rt::register_form("dispmnt2", kDispmnt2);
}

}  // namespace dispmnt
