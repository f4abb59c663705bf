-- The blend set of the generated month, computed once: the deliveries dated
-- within the period for which two or more pairs of a balance line and a
-- bill-of-material row make a delivered product from a lifted one, as
-- bdsched reads them once for its three selects. Tables in the order they
-- are read, as in bdsched's selects.
CREATE TEMP TABLE blend AS
SELECT fm_mv_bal.fmmb_dv_nbr dv
FROM fm_delivery CROSS JOIN fm_mv_bal CROSS JOIN inv_bilmat
WHERE fm_delivery.fmd_date BETWEEN '2026-11-01' AND '2026-11-30'
  AND fm_mv_bal.fmmb_dv_nbr = fm_delivery.fmd_invoice
  AND fm_mv_bal.fmmb_bl_prodlnk = inv_bilmat.bm_used_prodlnk
  AND fm_mv_bal.fmmb_dv_prodlnk = inv_bilmat.bm_prodlnk
GROUP BY fm_mv_bal.fmmb_dv_nbr, fm_mv_bal.fmmb_dv_prodlnk HAVING COUNT(*) > 1;
CREATE INDEX blend_dv ON blend (dv);
