// The suite's database as the binaries carry it: the table definitions of
// database "dunmaris" (dunmaris.sql), the demo data set of a small Michigan
// distributor for November 2026 (demo.sql), and the few steps that dbinit
// and test fixtures take with them on the current connection.
//
//   rt::connect("dunmaris", {.create = true});
//   schema::create_tables({.demo = true});
//   rt::error_check();          // as after any statement
//
// The texts are built into the library, so nothing depends on the directory
// a program runs from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "error/status.h"

namespace schema {

// The table and index definitions: portable SQL, statements separated by ";".
std::string_view tables_sql();
// The statements of tables_sql() that create `table` and its indexes, each
// ending in ";".
std::string table_sql(std::string_view table);
// The demo data: inserts into the tables above.
std::string_view demo_sql();
// The suite's tables, in the order the definitions create them.
const std::vector<std::string>& table_names();

// The steps below work on the current connection (precondition:
// rt::connected()). Each sets rt::status and rt::sqlca as a statement does
// (0 or a negative status, with the database's message in sqlca.sqlerrm) and
// returns the status, leaving the error check to the caller.

// Those of the suite's tables that the database holds already.
std::vector<std::string> existing_tables();
// Those it lacks, in the order of creation.
std::vector<std::string> missing_tables();

struct CreateOptions {
  bool replace = false;  // drop those of the suite's tables that exist first
  bool demo = false;     // load the demo data into the new tables
};
// Creates every table and index. The drops, the definitions and the demo
// data go to the database as one script, which the backend runs all or
// nothing: a failure leaves the database as it was. Without `replace` it
// fails when any of the tables exists.
[[nodiscard]] rt::Status create_tables(CreateOptions opt = {});
// Creates those of the suite's tables that the database lacks, with their
// indexes, as one script (all or nothing): a database made before a table
// joined the suite (the pump history) gets it. The tables it holds are left
// as they are, rows and columns, whatever they hold.
[[nodiscard]] rt::Status create_missing_tables();
// Drops those of the suite's tables that exist, with their rows and indexes.
[[nodiscard]] rt::Status drop_tables();
// Inserts the demo data into the (empty) tables.
[[nodiscard]] rt::Status load_demo();

}  // namespace schema
