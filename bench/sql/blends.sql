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
-- The few deliveries lifted on a lading of the period but delivered outside
-- it (or on no date), each a blend by the same rule, as bdsched checks each
-- of them on its own: computed once as well, so that neither engine runs
-- the check again for every row of the wholesale select.
CREATE TEMP TABLE blend_outside AS
SELECT bc.fmmb_dv_nbr dv
FROM fm_mv_bal bc CROSS JOIN inv_bilmat
WHERE bc.fmmb_dv_nbr IN (
        SELECT fm_mv_bal.fmmb_dv_nbr
        FROM fm_lading CROSS JOIN fm_mv_bal CROSS JOIN fm_delivery
        WHERE fm_lading.fml_date BETWEEN '2026-11-01' AND '2026-11-30'
          AND fm_mv_bal.fmmb_movement = fm_lading.fml_movement
          AND fm_mv_bal.fmmb_bl_nbr = fm_lading.fml_bl_nbr
          AND fm_delivery.fmd_movement = fm_mv_bal.fmmb_movement
          AND fm_delivery.fmd_invoice = fm_mv_bal.fmmb_dv_nbr
          AND (fm_delivery.fmd_date IS NULL
               OR fm_delivery.fmd_date NOT BETWEEN '2026-11-01' AND '2026-11-30'))
  AND bc.fmmb_bl_prodlnk = inv_bilmat.bm_used_prodlnk
  AND bc.fmmb_dv_prodlnk = inv_bilmat.bm_prodlnk
GROUP BY bc.fmmb_dv_nbr, bc.fmmb_dv_prodlnk HAVING COUNT(*) > 1;
-- The two as one row a delivery, for the wholesale select to join: the
-- month's blend set runs to hundreds of thousands of deliveries, more than
-- PostgreSQL hashes for an IN that stands in an OR (it would look each row
-- up in the whole list, row by row).
CREATE TEMP TABLE blend_ws AS
SELECT dv, MAX(in_period) in_period, MAX(outside) outside
FROM (SELECT dv, 1 in_period, 0 outside FROM blend
      UNION ALL SELECT dv, 0 in_period, 1 outside FROM blend_outside) both_sets
GROUP BY dv;
CREATE INDEX blend_ws_dv ON blend_ws (dv);
