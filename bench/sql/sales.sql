-- The sales of the generated month: every delivery line of a blend product,
-- from the period's deliveries by date, the blend set's deliveries only,
-- the customer as an outer join.
SELECT fm_delivery.fmd_invoice, fm_delivery.fmd_date, fm_delvr_d.fmdd_gross,
  inv_header.ivh_product, p_altname.pn_company, p_vendor.pm_fed_id, ar_altname.an_name,
  ar_altname.an_first_name, ar_altname.an_company
FROM fm_delivery CROSS JOIN fm_delvr_d CROSS JOIN inv_header CROSS JOIN fm_movement
  CROSS JOIN p_altname CROSS JOIN p_vendor
  LEFT JOIN ar_altname ON ar_altname.an_customer = fm_delivery.fmd_dest_code
WHERE fm_delivery.fmd_invoice = fm_delvr_d.fmdd_invoice
  AND fm_delvr_d.fmdd_prodlnk = inv_header.ivh_link
  AND p_altname.pn_vendor = p_vendor.pm_vendor
  AND p_altname.pn_vendor = fm_movement.fmm_carrier
  AND fm_movement.fmm_movement = fm_delivery.fmd_movement
  AND fm_delivery.fmd_date BETWEEN '2026-11-01' AND '2026-11-30'
  AND inv_header.ivh_product IN ('B05', 'B20', 'D05', 'D20')
  AND fm_delivery.fmd_invoice IN (SELECT dv FROM blend)
ORDER BY fm_delivery.fmd_invoice, inv_header.ivh_product NULLS FIRST,
  fm_delvr_d.fmdd_gross NULLS FIRST, p_altname.pn_company NULLS FIRST,
  p_vendor.pm_fed_id NULLS FIRST;
