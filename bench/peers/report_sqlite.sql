-- grades report's figures from the CSV that `grades export` writes, imported as it stands
-- into the table classes (every column text): one row per semester in time order (year,
-- then WINTER SPRING SUMMER FALL) with its classes, credits, quality points and GPA and
-- the cumulative credits, quality points and GPA; then a TOTAL row with the first five.
-- The sums are doubles, not the program's truncating 40-bit arithmetic. A class counts
-- when its grade is on the G screen's scale (exact text, case and all); its credits are
-- the one digit of the credits field, anything else 0.
WITH c AS (
  SELECT semester,
         CASE WHEN length(credits) = 1 AND credits BETWEEN '0' AND '9'
              THEN unicode(credits) - 48 ELSE 0 END AS cr,
         CASE grade WHEN 'A' THEN 4.0 WHEN 'A-' THEN 3.8 WHEN 'B+' THEN 3.3 WHEN 'B' THEN 3.0
                    WHEN 'B-' THEN 2.7 WHEN 'C+' THEN 2.3 WHEN 'C' THEN 2.0 WHEN 'C-' THEN 1.7
                    WHEN 'D+' THEN 1.3 WHEN 'D' THEN 1.0 WHEN 'F' THEN 0.0 END AS pts
  FROM classes),
s AS (
  SELECT semester, count(*) AS classes,
         sum(CASE WHEN pts IS NULL THEN 0 ELSE cr END) AS credits,
         total(cr * pts) AS quality,
         CAST(substr(semester, instr(semester, ' ') + 1) AS INTEGER) AS year,
         CASE substr(semester, 1, instr(semester, ' ') - 1)
              WHEN 'WINTER' THEN 0 WHEN 'SPRING' THEN 1 WHEN 'SUMMER' THEN 2 WHEN 'FALL' THEN 3
         END AS term
  FROM c GROUP BY semester),
rows AS (
  SELECT 0 AS last, year, term, semester, classes, credits, quality, quality / credits AS gpa,
         sum(credits) OVER w AS cum_credits, sum(quality) OVER w AS cum_quality,
         sum(quality) OVER w / sum(credits) OVER w AS cum_gpa
  FROM s WINDOW w AS (ORDER BY year, term ROWS UNBOUNDED PRECEDING)
  UNION ALL
  SELECT 1, 0, 0, 'TOTAL', sum(classes), sum(credits), sum(quality),
         sum(quality) / sum(credits), NULL, NULL, NULL
  FROM s)
SELECT semester, classes, credits, quality, gpa, cum_credits, cum_quality, cum_gpa
FROM rows ORDER BY last, year, term;
