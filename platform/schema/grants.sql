-- The rights of the suite's users on database dunmaris, on PostgreSQL: two
-- group roles, made when missing, with what each program needs.
--
--   dunmaris_clerk   reads every table, and writes what dispmnt saves (the
--                    pumps, rs_pump, and their history, rs_pump_audit) and
--                    bdsched's register of filings (bd_filing): everything
--                    both programs do
--   dunmaris_reader  reads every table, and writes none: dispmnt's Find,
--                    Next and Previous; dispmnt says "You may not add pumps:
--                    permission denied for table rs_pump" (and so for a
--                    change or a delete) and saves nothing
--
-- A login takes the rights of one by membership:
--
--   CREATE ROLE alice LOGIN;       GRANT dunmaris_clerk TO alice;
--   CREATE ROLE trainee LOGIN;     GRANT dunmaris_reader TO trainee;
--
-- Run it in the database, as a superuser (or as the tables' owner with the
-- CREATEROLE right), once, and again after dbinit --upgrade added a table:
--
--   sudo -u postgres psql -d dunmaris -f /usr/share/dunmaris/grants.sql
--
-- dbinit itself is run by the database's owner, who has every right.
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'dunmaris_clerk') THEN
    CREATE ROLE dunmaris_clerk NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'dunmaris_reader') THEN
    CREATE ROLE dunmaris_reader NOLOGIN;
  END IF;
  EXECUTE format('GRANT CONNECT ON DATABASE %I TO dunmaris_clerk, dunmaris_reader',
                 current_database());
END
$$;
GRANT USAGE ON SCHEMA public TO dunmaris_clerk, dunmaris_reader;
GRANT SELECT ON ALL TABLES IN SCHEMA public TO dunmaris_clerk, dunmaris_reader;
-- A change or a delete first reads the pump FOR UPDATE, which takes UPDATE.
GRANT INSERT, UPDATE, DELETE ON rs_pump TO dunmaris_clerk;
GRANT INSERT ON rs_pump_audit TO dunmaris_clerk;
GRANT INSERT ON bd_filing TO dunmaris_clerk;
