-- The retail purchases of the generated month: blends delivered into the
-- company's own profit centers, from the period's deliveries by date, the
-- blend set's deliveries only.
SELECT sys_zip.city, sys_zip.state, t2.city, t2.state, fm_delivery.fmd_invoice,
  fm_delivery.fmd_date, fm_mv_bal.fmmb_bl_vol, t3.pn_company, t4.pn_company, t5.pm_fed_id,
  t6.pm_fed_id, b.ivh_prodtcl, b.ivh_product
FROM fm_delivery CROSS JOIN sys_prft_ctr CROSS JOIN sys_zip CROSS JOIN fm_mv_bal
  CROSS JOIN fm_lading CROSS JOIN inv_header a CROSS JOIN inv_header b CROSS JOIN fm_movement
  CROSS JOIN p_altname t3 CROSS JOIN p_vendor t5 CROSS JOIN p_altname t4 CROSS JOIN p_vendor t6
  CROSS JOIN fm_terminal CROSS JOIN sys_zip t2
WHERE sys_zip.zip_code = sys_prft_ctr.prft_zip_code
  AND sys_prft_ctr.prft_ctr = fm_delivery.fmd_dest_code
  AND t2.zip_code = fm_terminal.fmt_zip_code
  AND fm_lading.fml_terminal = fm_terminal.fmt_code
  AND fm_delivery.fmd_movement = fm_lading.fml_movement
  AND fm_lading.fml_movement = fm_mv_bal.fmmb_movement
  AND fm_mv_bal.fmmb_bl_nbr = fm_lading.fml_bl_nbr
  AND fm_mv_bal.fmmb_dv_nbr = fm_delivery.fmd_invoice
  AND t3.pn_vendor = t5.pm_vendor
  AND t4.pn_vendor = t6.pm_vendor
  AND t3.pn_vendor = fm_movement.fmm_carrier
  AND t4.pn_vendor = fm_lading.fml_vendor
  AND fm_movement.fmm_movement = fm_delivery.fmd_movement
  AND fm_delivery.fmd_date BETWEEN '2026-11-01' AND '2026-11-30'
  AND a.ivh_link = fm_mv_bal.fmmb_dv_prodlnk
  AND b.ivh_link = fm_mv_bal.fmmb_bl_prodlnk
  AND a.ivh_product IN ('B05', 'B20', 'D05', 'D20')
  AND fm_delivery.fmd_dest_flag = 'I'
  AND fm_delivery.fmd_invoice IN (SELECT dv FROM blend)
ORDER BY fm_delivery.fmd_invoice, b.ivh_product NULLS FIRST, t4.pn_company NULLS FIRST,
  fm_delivery.fmd_date NULLS FIRST, t2.city NULLS FIRST, t2.state NULLS FIRST,
  fm_mv_bal.fmmb_bl_vol NULLS FIRST, t6.pm_fed_id NULLS FIRST, b.ivh_prodtcl NULLS FIRST,
  sys_zip.city NULLS FIRST, sys_zip.state NULLS FIRST, t3.pn_company NULLS FIRST,
  t5.pm_fed_id NULLS FIRST;
