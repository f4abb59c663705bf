-- Demo data of Lakeshore Petroleum Company, a small distributor in Grand
-- Rapids, Michigan, for November 2026: its bulk plant and two retail stores,
-- the terminals it lifts at, its suppliers and carriers, its customers, the
-- month's truck movements with their bills of lading and deliveries, and the
-- pumps of the two stores.
--
-- What the month holds, by delivery (invoice):
--   310001 B20 to Ottawa Farms, 310002 D05 to Pieter VanderMolen,
--   310004 B20 to Dorota Kowalski, 310005 D20 to the road commission:
--     blended from diesel and B100 on the truck, two balance lines each.
--   310003 B05 to Soo Marine, blended, but its carrier (Northern Haulers)
--     has no federal id on file.
--   310006 B05 to Ottawa Farms: bought already blended at the terminal, one
--     balance line, so it is no blend of ours.
--   310007 plain clear diesel to Pieter VanderMolen.
--   310008 B20 into the Holland store (profit center 2), blended.
--   310009 terminal-blended B05 into the Cadillac store (profit center 3).
--   310010 diesel and B100 into the Cadillac store for its blender pump.
--   309990, in October, a B20 blend outside the month.
-- Profit centers are numbered 1 to 3, customers from 1001, so a delivery's
-- destination code names the one or the other, never both.

INSERT INTO co_company_name (con_name, con_address1, con_address2, con_attention, con_zip_code,
  con_phone, con_fax, con_contact, con_email, con_web_site, con_tax_flag, con_state_tax_id,
  con_fiscal_month, con_toll_free, con_dispatch_phone)
VALUES ('Lakeshore Petroleum Company', '1450 Leonard St NW', NULL, 'Accounts Payable', '49503',
  '(616) 555-0142', '(616) 555-0143', 'Margaret Hoekstra', 'office@lakeshore-petroleum.example',
  'www.lakeshore-petroleum.example', 'Y', 'MI0417726', 1, '(800) 555-0190', '(616) 555-0177');

INSERT INTO sys_param (param_num, param_value) VALUES
  (9008, '38-2719034'),
  (10004, 'BLN-004417');

INSERT INTO sys_zip (zip_code, city, state) VALUES
  ('49503', 'Grand Rapids', 'MI'),
  ('49424', 'Holland', 'MI'),
  ('49601', 'Cadillac', 'MI'),
  ('49441', 'Muskegon', 'MI'),
  ('49442', 'Muskegon', 'MI'),
  ('48917', 'Lansing', 'MI'),
  ('46394', 'Whiting', 'IN'),
  ('49464', 'Zeeland', 'MI'),
  ('49426', 'Hudsonville', 'MI'),
  ('49783', 'Sault Sainte Marie', 'MI'),
  ('48858', 'Mount Pleasant', 'MI');

INSERT INTO sys_prft_ctr (prft_ctr, prft_name, prft_zip_code) VALUES
  (1, 'Grand Rapids Bulk Plant', '49503'),
  (2, 'Holland Travel Center', '49424'),
  (3, 'Cadillac Truck Stop and Convenience Mart', '49601');

-- Terminals, by their terminal control numbers.
INSERT INTO fm_terminal (fmt_code, fmt_zip_code) VALUES
  ('T38MI3001', '49441'),
  ('T38MI3020', '48917'),
  ('T35IN3205', '46394');

-- Suppliers 5001-5003, carriers 6001-6003.
INSERT INTO p_altname (pn_vendor, pn_company) VALUES
  (5001, 'Great Lakes Refining LLC'),
  (5002, 'Hoosier Biofuels Inc'),
  (5003, 'Michigan Soy Energy Co'),
  (6001, 'Wolverine Tank Lines Inc'),
  (6002, 'Ottawa Bulk Haulers LLC'),
  (6003, 'Northern Haulers Inc');

-- Northern Haulers (6003) has no federal id on file.
INSERT INTO p_vendor (pm_vendor, pm_fed_id) VALUES
  (5001, '38-2214567'),
  (5002, '351234987'),
  (5003, '38-3345120'),
  (6001, '38-1234567'),
  (6002, '38-2987654');

INSERT INTO ar_altname (an_customer, an_zip_code, an_name, an_first_name, an_company) VALUES
  (1001, '49464', 'Brouwer', 'Jan', 'Ottawa Farms Cooperative'),
  (1002, '49426', 'VanderMolen', 'Pieter', NULL),
  (1003, '49783', 'Lindqvist', 'Erik', 'Soo Marine Services'),
  (1004, '48858', 'Kowalski', 'Dorota', NULL),
  (1005, '49442', 'Fairbanks', 'Lee', 'Muskegon County Road Comm');

INSERT INTO inv_header (ivh_link, ivh_product, ivh_desc, ivh_prodtcl) VALUES
  (101, 'ULSD', 'Ultra Low Sulfur Diesel #2 Clear', 'CLEAR'),
  (102, 'ULSDDYED', 'Ultra Low Sulfur Diesel #2 Dyed', 'DYED'),
  (103, 'B100', 'Biodiesel B100 Clear', 'BIOC'),
  (104, 'B100D', 'Biodiesel B100 Dyed', 'DYED'),
  (111, 'B05', 'B5 Biodiesel Blend with Clear ULSD', 'CLEAR'),
  (112, 'B20', 'B20 Biodiesel Blend with Clear ULSD', 'CLEAR'),
  (113, 'D05', 'B5 Biodiesel Blend with Dyed ULSD', 'DYED'),
  (114, 'D20', 'B20 Biodiesel Blend with Dyed ULSD', 'DYED'),
  (121, 'UNL87', 'Unleaded Gasoline 87 Octane E10', 'GAS'),
  (122, 'PREM91', 'Premium Gasoline 91 Octane E10', 'GAS');

-- Each blend is made with its diesel and its B100.
INSERT INTO inv_bilmat (bm_prodlnk, bm_used_prodlnk) VALUES
  (111, 101), (111, 103),
  (112, 101), (112, 103),
  (113, 102), (113, 104),
  (114, 102), (114, 104);

-- OFFROAD is a use group of dyed fuel only.
INSERT INTO tx_use_g (tu_use_g, tu_prodtcl, tu_description) VALUES
  ('RETAIL', 'GAS', 'Retail Gasoline Sales'),
  ('RETAIL', 'CLEAR', 'Retail On-Road Diesel Sales'),
  ('HIGHWAY', 'CLEAR', 'Highway Use Diesel, Fully Taxed'),
  ('HIGHWAY', 'BIOC', 'Highway Use Biodiesel, Fully Taxed'),
  ('OFFROAD', 'DYED', 'Off-Road Dyed Fuel, Exempt From Road Tax'),
  ('FARM', 'DYED', 'Farm Use Dyed Diesel');

INSERT INTO fm_tank (tk_prft_ctr, tk_num, tk_prodlnk) VALUES
  (1, 'BK1', 101), (1, 'BK2', 102), (1, 'BK3', 103), (1, 'BK4', 104),
  (2, 'T1', 121), (2, 'T2', 122), (2, 'T3', 101), (2, 'T4', 103), (2, 'T5', 102),
  (3, 'T1', 121), (3, 'T2', 101), (3, 'T3', 103), (3, 'T4', 111);

-- What each profit center stocks, the blends its blender pumps make included.
INSERT INTO inv_master (invt_prft_ctr, invt_prodlnk) VALUES
  (1, 101), (1, 102), (1, 103), (1, 104),
  (2, 121), (2, 122), (2, 101), (2, 102), (2, 103), (2, 112),
  (3, 121), (3, 101), (3, 103), (3, 111), (3, 112);

INSERT INTO fm_movement (fmm_movement, fmm_carrier) VALUES
  (7000, 6001),
  (7001, 6001),
  (7002, 6002),
  (7003, 6003),
  (7004, 6001),
  (7005, 6002),
  (7006, 6001),
  (7007, 6002),
  (7008, 6001),
  (7009, 6002);

INSERT INTO fm_lading (fml_movement, fml_bl_nbr, fml_date, fml_terminal, fml_vendor) VALUES
  (7000, 880001, '2026-10-29', 'T38MI3001', 5001),
  (7000, 880002, '2026-10-29', 'T38MI3001', 5003),
  (7001, 880101, '2026-11-03', 'T38MI3001', 5001),
  (7001, 880102, '2026-11-03', 'T38MI3001', 5003),
  (7002, 880201, '2026-11-05', 'T38MI3020', 5001),
  (7002, 880202, '2026-11-05', 'T38MI3020', 5002),
  (7003, 880301, '2026-11-10', 'T38MI3001', 5001),
  (7003, 880302, '2026-11-10', 'T38MI3001', 5003),
  (7004, 880401, '2026-11-12', 'T38MI3020', 5001),
  (7004, 880402, '2026-11-12', 'T38MI3020', 5003),
  (7004, 880403, '2026-11-12', 'T38MI3020', 5001),
  (7004, 880404, '2026-11-12', 'T38MI3020', 5002),
  (7005, 880501, '2026-11-17', 'T35IN3205', 5002),
  (7006, 880601, '2026-11-19', 'T38MI3001', 5001),
  (7007, 880701, '2026-11-20', 'T38MI3001', 5001),
  (7007, 880702, '2026-11-20', 'T38MI3001', 5003),
  (7008, 880801, '2026-11-24', 'T35IN3205', 5002),
  (7009, 880901, '2026-11-26', 'T38MI3001', 5001),
  (7009, 880902, '2026-11-26', 'T38MI3001', 5003);

-- "C" a customer, "I" one of our own profit centers.
INSERT INTO fm_delivery (fmd_invoice, fmd_date, fmd_dest_code, fmd_dest_flag, fmd_movement) VALUES
  (309990, '2026-10-29', 1001, 'C', 7000),
  (310001, '2026-11-03', 1001, 'C', 7001),
  (310002, '2026-11-05', 1002, 'C', 7002),
  (310003, '2026-11-10', 1003, 'C', 7003),
  (310004, '2026-11-12', 1004, 'C', 7004),
  (310005, '2026-11-12', 1005, 'C', 7004),
  (310006, '2026-11-17', 1001, 'C', 7005),
  (310007, '2026-11-19', 1002, 'C', 7006),
  (310008, '2026-11-20', 2, 'I', 7007),
  (310009, '2026-11-24', 3, 'I', 7008),
  (310010, '2026-11-26', 3, 'I', 7009);

INSERT INTO fm_mv_bal (fmmb_movement, fmmb_bl_nbr, fmmb_dv_nbr, fmmb_dv_prodlnk, fmmb_bl_prodlnk,
  fmmb_dv_vol, fmmb_bl_vol) VALUES
  (7000, 880001, 309990, 112, 101, 6400.00, 6400.00),
  (7000, 880002, 309990, 112, 103, 1600.00, 1600.00),
  (7001, 880101, 310001, 112, 101, 5600.00, 5600.00),
  (7001, 880102, 310001, 112, 103, 1400.00, 1400.00),
  (7002, 880201, 310002, 113, 102, 1899.50, 1900.00),
  (7002, 880202, 310002, 113, 104, 100.25, 100.00),
  (7003, 880301, 310003, 111, 101, 7125.00, 7125.00),
  (7003, 880302, 310003, 111, 103, 375.00, 375.00),
  (7004, 880401, 310004, 112, 101, 1600.00, 1600.00),
  (7004, 880402, 310004, 112, 103, 400.00, 400.00),
  (7004, 880403, 310005, 114, 102, 2400.00, 2400.00),
  (7004, 880404, 310005, 114, 104, 600.00, 600.00),
  (7005, 880501, 310006, 111, 111, 4000.00, 4000.00),
  (7006, 880601, 310007, 101, 101, 4500.00, 4500.00),
  (7007, 880701, 310008, 112, 101, 3200.00, 3200.00),
  (7007, 880702, 310008, 112, 103, 800.00, 800.00),
  (7008, 880801, 310009, 111, 111, 5000.00, 5000.00),
  (7009, 880901, 310010, 101, 101, 6000.00, 6000.00),
  (7009, 880902, 310010, 103, 103, 1500.00, 1500.00);

INSERT INTO fm_delvr_d (fmdd_invoice, fmdd_prodlnk, fmdd_gross) VALUES
  (309990, 112, 8000.00),
  (310001, 112, 7000.00),
  (310002, 113, 1999.75),
  (310003, 111, 7500.00),
  (310004, 112, 2000.00),
  (310005, 114, 3000.00),
  (310006, 111, 4000.00),
  (310007, 101, 4500.00),
  (310008, 112, 4000.00),
  (310009, 111, 5000.00),
  (310010, 101, 6000.00),
  (310010, 103, 1500.00);

INSERT INTO rs_pumpcls (rspc_class, rspc_desc) VALUES
  ('GAS', 'Gasoline Dispenser'),
  ('DSL', 'Diesel Dispenser'),
  ('HSD', 'High Speed Truck Diesel Dispenser Island'),
  ('BLEND', 'Blender Dispenser Mixing at the Nozzle');

-- The pumps of the Holland store (2) and the Cadillac store (3). Pump 6 in
-- Holland and pump 5 in Cadillac blend B20 at the nozzle from the store's
-- diesel pump (80 percent) and B100 pump (20 percent) and draw from no tank.
INSERT INTO rs_pump (rspf_prft_ctr, rspf_pumpnum, rspf_pumpseq, rspf_make, rspf_model,
  rspf_pos_xref, rspf_uo_measure, rspf_unit_fraction, rspf_class, rspf_cur_price,
  rspf_serial_nbr, rspf_prodlnk, rspf_tank_nbr, rspf_use_g, rspf_roll_gal, rspf_roll_dol,
  rspf_last_gal, rspf_last_dol, rspf_last_price, rspf_blend,
  rspf_blnd_pumpnum1, rspf_blnd_pumpseq1, rspf_blnd_perc1,
  rspf_blnd_pumpnum2, rspf_blnd_pumpseq2, rspf_blnd_perc2,
  rspf_blnd_pumpnum3, rspf_blnd_pumpseq3, rspf_blnd_perc3) VALUES
  (2, 1, 1, 'Gilbarco', 'Encore 700', '001', 'GAL', 1.00, 'GAS', 3.1990, 'GB70011842', 121, 'T1',
   'RETAIL', 1843220.40, 5601877.15, 1842611.30, 5599929.61, 3.1990, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (2, 2, 1, 'Gilbarco', 'Encore 700', '001', 'GAL', 1.00, 'GAS', 3.1990, 'GB70011843', 121, 'T1',
   'RETAIL', 1610004.75, 4892451.02, 1609480.10, 4890772.38, 3.1990, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (2, 3, 1, 'Gilbarco', 'Encore 700', '003', 'GAL', 1.00, 'GAS', 3.7990, 'GB70011844', 122, 'T2',
   'RETAIL', 402117.62, 1461320.55, 401950.00, 1460683.77, 3.7990, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (2, 4, 1, 'Wayne', 'Ovation HS', '010', 'GAL', 1.00, 'HSD', 3.8490, 'WO22871', 101, 'T3',
   'HIGHWAY', 2270415.00, 8402990.31, 2268904.50, 8397176.44, 3.8490, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (2, 5, 1, 'Wayne', 'Ovation', '020', 'GAL', 1.00, 'DSL', 4.1990, 'WO22872', 103, 'T4',
   'HIGHWAY', 88120.30, 351402.66, 88004.10, 350914.73, 4.1990, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (2, 6, 1, 'Wayne', 'Ovation BL', '012', 'GAL', 1.00, 'BLEND', 3.8990, 'WO22873', 112, NULL,
   'HIGHWAY', 310442.90, 1189277.12, 310016.40, 1187614.18, 3.8990, 'Y',
   4, 1, 80, 5, 1, 20, NULL, NULL, 0),
  (2, 7, 1, 'Tokheim', 'Premier B', '030', 'GAL', 1.00, 'DSL', 3.2490, 'TK9904411', 102, 'T5',
   'OFFROAD', 150998.00, 471306.20, 150770.25, 470566.24, 3.2490, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 1, 1, 'Gilbarco', 'Encore 500', '001', 'GAL', 1.00, 'GAS', 3.2290, 'GB50020917', 121, 'T1',
   'RETAIL', 980442.18, 3010376.94, 980015.60, 3008999.51, 3.2290, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 2, 1, 'Gilbarco', 'Encore HS', '010', 'GAL', 1.00, 'HSD', 3.8790, 'GB50020918', 101, 'T2',
   'HIGHWAY', 1755301.44, 6571920.08, 1754012.00, 6566918.53, 3.8790, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 3, 1, 'Gilbarco', 'Encore 500', '020', 'GAL', 1.00, 'DSL', 4.2290, 'GB50020919', 103, 'T3',
   'HIGHWAY', 61204.77, 246992.31, 61150.00, 246760.68, 4.2290, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 4, 1, 'Wayne', 'Ovation', '011', 'GAL', 1.00, 'DSL', 3.8590, 'WO31150', 111, 'T4',
   'RETAIL', 204880.12, 768300.45, 204711.00, 767647.84, 3.8590, 'N',
   NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 5, 1, 'Wayne', 'Ovation BL', '012', 'GAL', 1.00, 'BLEND', 3.9290, 'WO31151', 112, NULL,
   'HIGHWAY', 129004.65, 497380.09, 128870.20, 496851.82, 3.9290, 'Y',
   2, 1, 80, 3, 1, 20, NULL, NULL, 0);

-- A little history of the Holland store's pumps: the blender pump was added
-- at the start of the month, and the premium pump's price went down on the
-- 23rd (what the pump maintenance writes for each add, change and delete).
INSERT INTO rs_pump_audit (rspa_when, rspa_db_user, rspa_os_user, rspa_prft_ctr, rspa_pumpnum,
  rspa_action, rspa_column, rspa_old_value, rspa_new_value) VALUES
  ('2026-11-02 08:41:17', NULL, 'mhoekstra', 2, 6, 'add', NULL, NULL, NULL),
  ('2026-11-23 14:05:52', NULL, 'jbrouwer', 2, 3, 'change', 'rspf_last_price', '3.8490',
   '3.7990'),
  ('2026-11-23 14:05:52', NULL, 'jbrouwer', 2, 3, 'change', 'rspf_last_gal', '401712.50',
   '401950.00');
