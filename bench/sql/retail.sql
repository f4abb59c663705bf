-- The retail purchases of the generated month: blends delivered into the
-- company's own profit centers, the blend check as a semi-join.
SELECT sys_zip.city, sys_zip.state, t2.city, t2.state, fm_delivery.fmd_invoice,
  fm_delivery.fmd_date, fm_mv_bal.fmmb_bl_vol, t3.pn_company, t4.pn_company, t5.pm_fed_id,
  t6.pm_fed_id, b.ivh_prodtcl, b.ivh_product
FROM sys_zip, sys_zip t2, fm_delivery, p_altname t3, p_altname t4, p_vendor t5, p_vendor t6,
  fm_movement, fm_lading, fm_terminal, inv_header a, inv_header b, fm_mv_bal, sys_prft_ctr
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
  AND EXISTS (SELECT 1 FROM fm_mv_bal bc, inv_bilmat
              WHERE bc.fmmb_bl_prodlnk = inv_bilmat.bm_used_prodlnk
                AND bc.fmmb_dv_prodlnk = inv_bilmat.bm_prodlnk
                AND bc.fmmb_dv_nbr = fm_delivery.fmd_invoice
              GROUP BY bc.fmmb_dv_prodlnk HAVING COUNT(*) > 1)
ORDER BY fm_delivery.fmd_invoice, b.ivh_product NULLS FIRST, t4.pn_company NULLS FIRST,
  fm_delivery.fmd_date NULLS FIRST, t2.city NULLS FIRST, t2.state NULLS FIRST,
  fm_mv_bal.fmmb_bl_vol NULLS FIRST, t6.pm_fed_id NULLS FIRST, b.ivh_prodtcl NULLS FIRST,
  sys_zip.city NULLS FIRST, sys_zip.state NULLS FIRST, t3.pn_company NULLS FIRST,
  t5.pm_fed_id NULLS FIRST;
