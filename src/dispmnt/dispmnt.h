// The pump maintenance program: the current pump and the three other module
// variables that every part of the program shares, and the program's
// functions, from the entry and the ring menu down to the entry of a blend
// formula and the saving of a pump.
//
// All functions work on the current connection and the current screen; the
// library holds everything but main(), so tests drive it on a virtual
// terminal and a fixture database.
#pragma once

#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

#include "error/check.h"
#include "screen/form.h"
#include "sql/sql.h"
#include "value/record.h"

namespace dispmnt {

// One row of rs_pump, its 29 columns in table order. The fetch, the insert
// and the update bind it whole, positionally, so the order here is the
// table's and must stay so.
struct RsPump {
  rt::SmallInt rspf_prft_ctr;
  rt::SmallInt rspf_pumpnum;
  rt::SmallInt rspf_pumpseq;
  rt::Char<10> rspf_make;
  rt::Char<10> rspf_model;
  rt::Char<3> rspf_pos_xref;
  rt::Char<5> rspf_uo_measure;
  rt::Decimal<13, 2> rspf_unit_fraction;
  rt::Char<5> rspf_class;
  rt::Decimal<8, 4> rspf_cur_price;
  rt::Char<20> rspf_serial_nbr;
  rt::Integer rspf_prodlnk;
  rt::Char<5> rspf_tank_nbr;
  rt::Char<8> rspf_use_g;
  rt::Decimal<17, 2> rspf_roll_gal;
  rt::Decimal<17, 2> rspf_roll_dol;
  rt::Decimal<19, 2> rspf_last_gal;
  rt::Decimal<19, 2> rspf_last_dol;
  rt::Decimal<8, 4> rspf_last_price;
  rt::Char<1> rspf_blend;
  rt::SmallInt rspf_blnd_pumpnum1;
  rt::SmallInt rspf_blnd_pumpseq1;
  rt::SmallInt rspf_blnd_perc1;
  rt::SmallInt rspf_blnd_pumpnum2;
  rt::SmallInt rspf_blnd_pumpseq2;
  rt::SmallInt rspf_blnd_perc2;
  rt::SmallInt rspf_blnd_pumpnum3;
  rt::SmallInt rspf_blnd_pumpseq3;
  rt::SmallInt rspf_blnd_perc3;
  RT_FIELDS(rspf_prft_ctr, rspf_pumpnum, rspf_pumpseq, rspf_make, rspf_model, rspf_pos_xref,
            rspf_uo_measure, rspf_unit_fraction, rspf_class, rspf_cur_price, rspf_serial_nbr,
            rspf_prodlnk, rspf_tank_nbr, rspf_use_g, rspf_roll_gal, rspf_roll_dol, rspf_last_gal,
            rspf_last_dol, rspf_last_price, rspf_blend, rspf_blnd_pumpnum1, rspf_blnd_pumpseq1,
            rspf_blnd_perc1, rspf_blnd_pumpnum2, rspf_blnd_pumpseq2, rspf_blnd_perc2,
            rspf_blnd_pumpnum3, rspf_blnd_pumpseq3, rspf_blnd_perc3)
};

// --- module state ---------------------------------------------------------

extern RsPump mv_rs_pump;         // the current pump
extern rt::Char<16> mv_product;   // product code of mv_rs_pump.rspf_prodlnk, as users type it
extern rt::Char<5> mv_tax_class;  // tax class of mv_product, as the product lookup last read it
extern rt::SmallInt mv_queried;   // 1 while a query is active and its row is current
// The current pump as it was last read from the database (or saved): what
// Change and Delete check the stored row against before they write, so that
// another user's save in between is never overwritten or lost unseen.
extern RsPump mv_rs_pump_read;
// 1 once a Change, a Delete or a cancelled Add found the current pump deleted
// by another user: the menu then hides Change and Delete until the next
// Find, and sets it back to 0.
extern rt::SmallInt mv_pump_gone;

// Gives the module variables their initial values (characters and decimals
// NULL, whole numbers 0, no query) and forgets any cursor of an earlier run.
void init_module();

// --- program entry (entry.cpp) --------------------------------------------

// The whole run: the command line (--help, --version, nothing else), then
// connect to "dunmaris", prepare_run, pump_maint. Gives the exit status.
int dispmnt_main(int argc, char** argv);
// Module variables, the deferred interrupt key and the screen options, with
// `help_file` as the help file; a wait for another user's lock shows
// "Waiting for another user ..." on the message line.
void prepare_run(const std::string& help_file);
// Where help file "help.hlp" is for a program in `program_dir`: beside it
// (the build tree), else in the suite's data folder of the installation the
// program belongs to (bin/../share/dunmaris), else "help.hlp" in the current
// directory. help_file_path() asks for the running executable's folder.
std::string help_file_near(const std::filesystem::path& program_dir);
std::string help_file_path();

// --- main menu (pump_maint.cpp) -------------------------------------------

void pump_maint();

// --- query and browse (query.cpp) -----------------------------------------

void find();
// Closes c_maint and forgets p_maint: the state of a run that has found
// nothing yet (init_module).
void forget_query();
// `lv_sql` is the complete statement; it is as long as the condition needs.
void declare_cursor(const std::string& lv_sql);
// Moves the cursor by `lv_dir` rows (1 next, -1 previous, 0 current again)
// and shows the row as the database holds it now; false when no row was
// there (0: the pump was deleted or no longer fits the criteria; sqlca 100)
// or the fetch failed (sqlca negative, said on the error line; a database
// that cannot be reached is said in words instead of by its number).
bool fetch_data(int lv_dir);
// Makes the row in mv_rs_pump the current pump as read: its product code
// looked up, everything shown (fetch_data's steps after a fetch).
void show_read_pump();
void display_data();

// --- description lookups (display_desc.cpp) -------------------------------

// Shows the description of the code named by `lv_col` on the current form;
// sqlca.sqlcode tells 0 (found) or 100 (not found). An unknown name runs
// nothing.
void display_desc(std::string_view lv_col);

// --- entry (input_data.cpp, input_blend.cpp) ------------------------------

// The pump entry on f1; `lv_upd` false to add, true to change. True when the
// entry (and its blend formula) was accepted.
bool input_data(bool lv_upd);
bool validate_entry();
bool validate_tank();
bool input_blend();

// --- saving (saving.cpp) --------------------------------------------------

void add();
void insert_new_data();
void upd();
// The three writes, for the words that tell of one that failed.
enum class Save { Add, Change, Delete };
// False when `s` is no failure. True when it is, after telling the user in
// one line on the error line when the failure is one the database left
// nothing of and the user can act on: another user's lock held past the
// wait ("Waited too long for another user; nothing was saved"), a right the
// database user lacks or a database that takes no writes ("You may not
// change pumps: <the database's reason>"), a rule of the table ("Not saved:
// <the rule>"), a connection lost before the commit ("The connection to the
// database was lost; nothing was saved"), or during it (the user is asked to
// Find the pump to see whether it was saved). Any other failure goes to the
// standard error check, with the caller's line. The caller returns, and its
// transaction rolls back.
bool save_failed(rt::Status s, Save what,
                 std::source_location loc = std::source_location::current());
// What the check before Change or Delete writes found in the database.
enum class Stored {
  AsRead,   // the pump is as the user read it (mv_rs_pump_read): write
  Deleted,  // another user deleted it: said, the form cleared, mv_pump_gone set
  Changed,  // another user changed it: said, and it is shown as it is now
  Failed,   // the check itself failed: said (save_failed), the entry kept
};
// The check, run in the caller's write transaction, in which the pump then
// stays locked (`lock`) until the write and the commit; a failure is told
// as one of `what`.
Stored pump_as_read(Save what, bool lock = true);

// --- the pump history (audit.cpp) ----------------------------------------

// Rows of rs_pump_audit for a pump just added, changed (one for each column
// whose value differs between `before` and `after`, none when none does) or
// deleted, on the current connection. Run in the transaction of the write
// they describe, so that both stand or fall together; each gives the status
// of its first insert that failed (the rest are not run), else 0, for the
// caller to test.
[[nodiscard]] rt::Status audit_add(const RsPump& pump);
[[nodiscard]] rt::Status audit_change(const RsPump& before, const RsPump& after);
[[nodiscard]] rt::Status audit_delete(const RsPump& pump);

// --- forms (forms.cpp) ----------------------------------------------------

const rt::FormDef& dispmnt_form();   // the main pump screen, opened as f1
const rt::FormDef& dispmnt2_form();  // the blend formula screen, opened as f2
// Registers both under their form file names "dispmnt" and "dispmnt2".
void register_forms();

}  // namespace dispmnt
