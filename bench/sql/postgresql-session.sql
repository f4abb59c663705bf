-- Read by psql before the three result sets. PostgreSQL's planner puts the
-- row counts of these joins over several columns at a row or two, and with
-- nested loops allowed it picks plans that read one side again for every
-- row of the other: the wholesale select of 200,000 deliveries did not end
-- within 20 minutes. Without them it hash-joins, as a set-based read of a
-- whole month wants.
SET enable_nestloop = off;
