-- The wholesale purchases of the generated month (November 2026, the codes
-- B05 B20 D05 D20), set-based: the lines of blend deliveries lifted on a
-- lading of the period (the blend set's, or, for the few delivered outside
-- the period, those of them that are blends, computed once beside the blend
-- set), the carrier as an outer join, the tables in the order they are read
-- (bdsched's own order: from the period's ladings by date, each other table
-- by its key). Each row once, as bdsched folds equal rows: a GROUP BY of
-- every column selected, which both engines make by sorting (a DISTINCT, the
-- same rows, SQLite makes by looking each row up in an index of the rows
-- so far: 9 s where the sort takes 6 at 200,000 deliveries). The same text
-- runs in sqlite3 and in psql.
SELECT t1.city, t1.state, t2.city, t2.state, fm_lading.fml_date,
  fm_mv_bal.fmmb_dv_nbr, fm_mv_bal.fmmb_dv_vol, fm_mv_bal.fmmb_bl_vol, fm_mv_bal.fmmb_movement,
  fm_movement.fmm_carrier, p_altname.pn_company, p_vendor.pm_fed_id, b.ivh_prodtcl,
  b.ivh_product, carrier.pn_company, carrier_vendor.pm_fed_id
FROM fm_lading CROSS JOIN fm_mv_bal CROSS JOIN blend_ws CROSS JOIN fm_delivery
  CROSS JOIN inv_header a CROSS JOIN inv_header b CROSS JOIN fm_movement CROSS JOIN fm_terminal
  CROSS JOIN sys_zip t2 CROSS JOIN ar_altname CROSS JOIN sys_zip t1 CROSS JOIN p_altname CROSS JOIN p_vendor
  LEFT JOIN (p_altname carrier JOIN p_vendor carrier_vendor
             ON carrier_vendor.pm_vendor = carrier.pn_vendor)
    ON carrier.pn_vendor = fm_movement.fmm_carrier
WHERE ar_altname.an_customer = fm_delivery.fmd_dest_code
  AND t1.zip_code = ar_altname.an_zip_code
  AND t2.zip_code = fm_terminal.fmt_zip_code
  AND fm_delivery.fmd_movement = fm_mv_bal.fmmb_movement
  AND fm_delivery.fmd_invoice = fm_mv_bal.fmmb_dv_nbr
  AND fm_mv_bal.fmmb_movement = fm_movement.fmm_movement
  AND fm_mv_bal.fmmb_movement = fm_lading.fml_movement
  AND fm_mv_bal.fmmb_bl_nbr = fm_lading.fml_bl_nbr
  AND fm_mv_bal.fmmb_dv_prodlnk = a.ivh_link
  AND fm_mv_bal.fmmb_bl_prodlnk = b.ivh_link
  AND p_altname.pn_vendor = p_vendor.pm_vendor
  AND fm_lading.fml_terminal = fm_terminal.fmt_code
  AND fm_lading.fml_vendor = p_altname.pn_vendor
  AND fm_lading.fml_date BETWEEN '2026-11-01' AND '2026-11-30'
  AND a.ivh_product IN ('B05', 'B20', 'D05', 'D20')
  AND blend_ws.dv = fm_mv_bal.fmmb_dv_nbr
  AND (blend_ws.in_period = 1
       OR ((fm_delivery.fmd_date IS NULL
            OR fm_delivery.fmd_date NOT BETWEEN '2026-11-01' AND '2026-11-30')
           AND blend_ws.outside = 1))
GROUP BY fm_mv_bal.fmmb_dv_nbr, b.ivh_product, p_altname.pn_company, fm_lading.fml_date, t2.city,
  t2.state, fm_mv_bal.fmmb_bl_vol, fm_mv_bal.fmmb_dv_vol, p_vendor.pm_fed_id, b.ivh_prodtcl,
  t1.city, t1.state, fm_mv_bal.fmmb_movement, fm_movement.fmm_carrier, carrier.pn_company,
  carrier_vendor.pm_fed_id
ORDER BY fm_mv_bal.fmmb_dv_nbr, b.ivh_product NULLS FIRST, p_altname.pn_company NULLS FIRST,
  fm_lading.fml_date NULLS FIRST, t2.city NULLS FIRST, t2.state NULLS FIRST,
  fm_mv_bal.fmmb_bl_vol NULLS FIRST, fm_mv_bal.fmmb_dv_vol NULLS FIRST,
  p_vendor.pm_fed_id NULLS FIRST, b.ivh_prodtcl NULLS FIRST, t1.city NULLS FIRST,
  t1.state NULLS FIRST, fm_mv_bal.fmmb_movement NULLS FIRST, fm_movement.fmm_carrier NULLS FIRST;
