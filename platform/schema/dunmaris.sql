-- The tables of database "dunmaris" that the blender schedule and the pump
-- maintenance read and write, with their keys and the indexes behind every
-- per-row lookup and join the two programs run.
--
-- Written in SQL that SQLite and PostgreSQL both read: CHAR(n), SMALLINT,
-- INTEGER, DECIMAL(p,s), DATE, PRIMARY KEY and CREATE INDEX only, and for
-- the times of a pump's history and of the register of filings TIMESTAMP
-- WITH TIME ZONE with the default CURRENT_TIMESTAMP, which both fill in by
-- their own clock. A column that is only ever joined to another has the
-- same type on both sides: zip codes CHAR(10), terminal codes CHAR(10),
-- product links, vendor, customer, movement, bill-of-lading and delivery
-- numbers INTEGER.
--
-- Descriptions that the screens show in a fixed field (profit center name,
-- product, tax use group and pump class descriptions) are CHAR(40): the
-- programs read them into 80 characters and show what the field holds.

-- Company, places and profit centers ----------------------------------------

-- The one row of the company running the suite.
CREATE TABLE co_company_name (
  con_name           CHAR(30),
  con_address1       CHAR(30),
  con_address2       CHAR(30),
  con_attention      CHAR(30),
  con_zip_code       CHAR(10),
  con_phone          CHAR(14),
  con_fax            CHAR(14),
  con_contact        CHAR(30),
  con_email          CHAR(40),
  con_web_site       CHAR(40),
  con_tax_flag       CHAR(1),
  con_state_tax_id   CHAR(10),
  con_fiscal_month   INTEGER,
  con_toll_free      CHAR(14),
  con_dispatch_phone CHAR(14)
);

CREATE TABLE sys_zip (
  zip_code CHAR(10) NOT NULL,
  city     CHAR(30),
  state    CHAR(2),
  PRIMARY KEY (zip_code)
);

CREATE TABLE sys_prft_ctr (
  prft_ctr      SMALLINT NOT NULL,
  prft_name     CHAR(40),
  prft_zip_code CHAR(10),
  PRIMARY KEY (prft_ctr)
);

-- Site parameters of the suite, by number (9008 the filer's FEIN, 10004 the
-- filer's license number).
CREATE TABLE sys_param (
  param_num   INTEGER PRIMARY KEY,
  param_value CHAR(80)
);

-- Customers and vendors ------------------------------------------------------

CREATE TABLE ar_altname (
  an_customer   INTEGER NOT NULL,
  an_zip_code   CHAR(10),
  an_name       CHAR(30),
  an_first_name CHAR(30),
  an_company    CHAR(30),
  PRIMARY KEY (an_customer)
);

-- Suppliers and carriers alike are vendors.
CREATE TABLE p_altname (
  pn_vendor  INTEGER NOT NULL,
  pn_company CHAR(30),
  PRIMARY KEY (pn_vendor)
);

CREATE TABLE p_vendor (
  pm_vendor INTEGER NOT NULL,
  pm_fed_id CHAR(11),
  PRIMARY KEY (pm_vendor)
);

-- Products and tax -----------------------------------------------------------

CREATE TABLE inv_header (
  ivh_link    INTEGER NOT NULL,
  ivh_product CHAR(16),
  ivh_desc    CHAR(40),
  ivh_prodtcl CHAR(5),
  PRIMARY KEY (ivh_link)
);
-- Users name products by code, and one code is one product.
CREATE UNIQUE INDEX inv_header_product ON inv_header (ivh_product);

-- Bill of material: product bm_prodlnk is made with product bm_used_prodlnk.
-- The key serves the blend check, which looks a row up by both.
CREATE TABLE inv_bilmat (
  bm_prodlnk      INTEGER NOT NULL,
  bm_used_prodlnk INTEGER NOT NULL,
  PRIMARY KEY (bm_prodlnk, bm_used_prodlnk)
);

CREATE TABLE inv_master (
  invt_prft_ctr SMALLINT NOT NULL,
  invt_prodlnk  INTEGER NOT NULL,
  PRIMARY KEY (invt_prft_ctr, invt_prodlnk)
);

-- A use group is defined per product tax class.
CREATE TABLE tx_use_g (
  tu_use_g       CHAR(8) NOT NULL,
  tu_prodtcl     CHAR(5) NOT NULL,
  tu_description CHAR(40),
  PRIMARY KEY (tu_use_g, tu_prodtcl)
);

-- Fuel movements -------------------------------------------------------------

-- A movement is one trip of a carrier's truck.
CREATE TABLE fm_movement (
  fmm_movement INTEGER NOT NULL,
  fmm_carrier  INTEGER,
  PRIMARY KEY (fmm_movement)
);

CREATE TABLE fm_terminal (
  fmt_code     CHAR(10) NOT NULL,
  fmt_zip_code CHAR(10),
  PRIMARY KEY (fmt_code)
);

-- A bill of lading: what the truck of a movement lifted at a terminal from
-- one supplier.
CREATE TABLE fm_lading (
  fml_movement INTEGER NOT NULL,
  fml_bl_nbr   INTEGER NOT NULL,
  fml_date     DATE,
  fml_terminal CHAR(10),
  fml_vendor   INTEGER,
  PRIMARY KEY (fml_movement, fml_bl_nbr)
);
-- The schedule picks its wholesale purchases by lading date.
CREATE INDEX fm_lading_date ON fm_lading (fml_date);

-- Balance lines: which part of a bill of lading went into which delivery,
-- as which product. A delivery of a blend has a line for each component
-- lifted, so the lines have no key of their own.
CREATE TABLE fm_mv_bal (
  fmmb_movement   INTEGER,
  fmmb_bl_nbr     INTEGER,
  fmmb_dv_nbr     INTEGER,
  fmmb_dv_prodlnk INTEGER,
  fmmb_bl_prodlnk INTEGER,
  fmmb_dv_vol     DECIMAL(13,2),
  fmmb_bl_vol     DECIMAL(13,2)
);
-- The blend check reads the lines of one delivery.
CREATE INDEX fm_mv_bal_delivery ON fm_mv_bal (fmmb_dv_nbr);
CREATE INDEX fm_mv_bal_lading ON fm_mv_bal (fmmb_movement, fmmb_bl_nbr);

-- A delivery (invoice) to a customer or, with flag "I", to one of the
-- company's own profit centers. The destination code is the one or the other.
CREATE TABLE fm_delivery (
  fmd_invoice   INTEGER NOT NULL,
  fmd_date      DATE,
  fmd_dest_code INTEGER,
  fmd_dest_flag CHAR(1),
  fmd_movement  INTEGER,
  PRIMARY KEY (fmd_invoice)
);
CREATE INDEX fm_delivery_date ON fm_delivery (fmd_date);
CREATE INDEX fm_delivery_movement ON fm_delivery (fmd_movement);

-- The products of a delivery with their gross gallons.
CREATE TABLE fm_delvr_d (
  fmdd_invoice INTEGER,
  fmdd_prodlnk INTEGER,
  fmdd_gross   DECIMAL(13,2)
);
CREATE INDEX fm_delvr_d_invoice ON fm_delvr_d (fmdd_invoice);

-- The tanks of a profit center. The pump entry checks a tank by profit
-- center, tank number and product, a seek on the key.
CREATE TABLE fm_tank (
  tk_prft_ctr SMALLINT NOT NULL,
  tk_num      CHAR(5) NOT NULL,
  tk_prodlnk  INTEGER,
  PRIMARY KEY (tk_prft_ctr, tk_num)
);

-- Retail-store pumps ---------------------------------------------------------

CREATE TABLE rs_pumpcls (
  rspc_class CHAR(5) NOT NULL,
  rspc_desc  CHAR(40),
  PRIMARY KEY (rspc_class)
);

-- One fuel pump of a profit center. The column order is fixed: the pump
-- maintenance reads the row as "rs_pump.*" and inserts it without a column
-- list. A blend pump ("Y" in rspf_blend) mixes the products of up to three
-- source pumps of its own profit center, shares in whole percent.
CREATE TABLE rs_pump (
  rspf_prft_ctr      SMALLINT NOT NULL,
  rspf_pumpnum       SMALLINT NOT NULL,
  rspf_pumpseq       SMALLINT,
  rspf_make          CHAR(10),
  rspf_model         CHAR(10),
  rspf_pos_xref      CHAR(3),
  rspf_uo_measure    CHAR(5),
  rspf_unit_fraction DECIMAL(13,2),
  rspf_class         CHAR(5),
  rspf_cur_price     DECIMAL(8,4),
  rspf_serial_nbr    CHAR(20),
  rspf_prodlnk       INTEGER,
  rspf_tank_nbr      CHAR(5),
  rspf_use_g         CHAR(8),
  rspf_roll_gal      DECIMAL(17,2),
  rspf_roll_dol      DECIMAL(17,2),
  rspf_last_gal      DECIMAL(19,2),
  rspf_last_dol      DECIMAL(19,2),
  rspf_last_price    DECIMAL(8,4),
  rspf_blend         CHAR(1),
  rspf_blnd_pumpnum1 SMALLINT,
  rspf_blnd_pumpseq1 SMALLINT,
  rspf_blnd_perc1    SMALLINT,
  rspf_blnd_pumpnum2 SMALLINT,
  rspf_blnd_pumpseq2 SMALLINT,
  rspf_blnd_perc2    SMALLINT,
  rspf_blnd_pumpnum3 SMALLINT,
  rspf_blnd_pumpseq3 SMALLINT,
  rspf_blnd_perc3    SMALLINT,
  PRIMARY KEY (rspf_prft_ctr, rspf_pumpnum)
);
-- Find by product code reaches the pumps through the product link.
CREATE INDEX rs_pump_product ON rs_pump (rspf_prodlnk);

-- The history of the pumps: who added, changed or deleted which pump, and
-- when. The pump maintenance writes it in the same transaction as the write
-- it describes, so a pump write and its history stand or fall together.
--   rspa_when      when the write was made, by the database's clock (on
--                  SQLite the text yyyy-mm-dd hh:mm:ss in UTC, which the
--                  date and time functions read)
--   rspa_db_user   the database user the program was connected as (NULL on
--                  SQLite, which has no users)
--   rspa_os_user   the operating-system user running the program
--   rspa_action    'add', 'change' or 'delete': one row for an add or a
--                  delete; for a change one row for each column that took a
--                  new value, named in rspa_column, with the value before and
--                  after as text (NULL for NULL)
CREATE TABLE rs_pump_audit (
  rspa_when      TIMESTAMP WITH TIME ZONE DEFAULT CURRENT_TIMESTAMP NOT NULL,
  rspa_db_user   CHAR(63),
  rspa_os_user   CHAR(32),
  rspa_prft_ctr  SMALLINT NOT NULL,
  rspa_pumpnum   SMALLINT NOT NULL,
  rspa_action    CHAR(6) NOT NULL,
  rspa_column    CHAR(18),
  rspa_old_value CHAR(30),
  rspa_new_value CHAR(30)
);
-- The history of one pump, oldest first.
CREATE INDEX rs_pump_audit_pump ON rs_pump_audit (rspa_prft_ctr, rspa_pumpnum, rspa_when);

-- Filings ----------------------------------------------------------------------

-- The register of filings: one row for each run of the blender schedule
-- that got as far as its state file, written after the run's reads, in a
-- transaction of its own.
--   bdf_number     the row's number, in the order the rows were written
--   bdf_begdate, bdf_enddate, bdf_prod1 to bdf_prod4
--                  the run's parameters: the period and the four codes
--   bdf_type       the return type in field 3 of the records: 'O' an
--                  original return, 'A' an amended one
--   bdf_path       the state file's absolute path
--   bdf_sha256, bdf_size
--                  the SHA-256 of the file's bytes (64 hex digits) and its
--                  size in bytes; NULL when the run wrote no file
--   bdf_records, bdf_errors, bdf_exceptions
--                  the check of the file: its records, errors and exceptions
--   bdf_purchases, bdf_sales
--                  the gallons of the file's purchase records (schedules 1
--                  and 2B) and of its sales records (5 and 6F)
--   bdf_archive    the archive copy's absolute path; NULL when none was kept
--   bdf_db_user    the database user (NULL on SQLite, which has no users)
--   bdf_os_user    the operating-system user running the program
--   bdf_started, bdf_ended
--                  the database's clock at the start of the run and when
--                  the row was written, at its end
--   bdf_how        'screen' or 'unattended'
--   bdf_outcome    'written', 'stopped' (the clerk stopped the run) or
--                  'failed' (the file could not be written)
CREATE TABLE bd_filing (
  bdf_number     INTEGER NOT NULL,
  bdf_begdate    DATE,
  bdf_enddate    DATE,
  bdf_prod1      CHAR(10),
  bdf_prod2      CHAR(10),
  bdf_prod3      CHAR(10),
  bdf_prod4      CHAR(10),
  bdf_type       CHAR(1) NOT NULL,
  bdf_path       CHAR(512),
  bdf_sha256     CHAR(64),
  bdf_size       DECIMAL(15,0),
  bdf_records    INTEGER,
  bdf_errors     INTEGER,
  bdf_exceptions INTEGER,
  bdf_purchases  DECIMAL(15,0),
  bdf_sales      DECIMAL(15,0),
  bdf_archive    CHAR(512),
  bdf_db_user    CHAR(63),
  bdf_os_user    CHAR(32),
  bdf_started    TIMESTAMP WITH TIME ZONE,
  bdf_ended      TIMESTAMP WITH TIME ZONE DEFAULT CURRENT_TIMESTAMP NOT NULL,
  bdf_how        CHAR(10) NOT NULL,
  bdf_outcome    CHAR(7) NOT NULL,
  PRIMARY KEY (bdf_number)
);
-- The filings of a period, and a file looked up by its digest.
CREATE INDEX bd_filing_period ON bd_filing (bdf_enddate);
CREATE INDEX bd_filing_sha256 ON bd_filing (bdf_sha256);
