-- The sales of the generated month: every delivery line of a blend product,
-- the blend check as a semi-join and the customer as an outer join.
SELECT fm_delivery.fmd_invoice, fm_delivery.fmd_date, fm_delvr_d.fmdd_gross,
  inv_header.ivh_product, p_altname.pn_company, p_vendor.pm_fed_id, ar_altname.an_name,
  ar_altname.an_first_name, ar_altname.an_company
FROM fm_delvr_d, inv_header, p_altname, p_vendor, fm_movement, fm_delivery
  LEFT JOIN ar_altname ON ar_altname.an_customer = fm_delivery.fmd_dest_code
WHERE fm_delivery.fmd_invoice = fm_delvr_d.fmdd_invoice
  AND fm_delvr_d.fmdd_prodlnk = inv_header.ivh_link
  AND p_altname.pn_vendor = p_vendor.pm_vendor
  AND p_altname.pn_vendor = fm_movement.fmm_carrier
  AND fm_movement.fmm_movement = fm_delivery.fmd_movement
  AND fm_delivery.fmd_date BETWEEN '2026-11-01' AND '2026-11-30'
  AND inv_header.ivh_product IN ('B05', 'B20', 'D05', 'D20')
  AND EXISTS (SELECT 1 FROM fm_mv_bal bc, inv_bilmat
              WHERE bc.fmmb_bl_prodlnk = inv_bilmat.bm_used_prodlnk
                AND bc.fmmb_dv_prodlnk = inv_bilmat.bm_prodlnk
                AND bc.fmmb_dv_nbr = fm_delivery.fmd_invoice
              GROUP BY bc.fmmb_dv_prodlnk HAVING COUNT(*) > 1)
ORDER BY fm_delivery.fmd_invoice, inv_header.ivh_product NULLS FIRST,
  fm_delvr_d.fmdd_gross NULLS FIRST, p_altname.pn_company NULLS FIRST,
  p_vendor.pm_fed_id NULLS FIRST;
