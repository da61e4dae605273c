-- The promise of posting over the database of posting.vorn, one line per violation (no
-- output: it holds). A posted document has exactly the movements its current rows give, an
-- unposted or deleted one none, no controlled balance is negative, numbers are unique.
WITH
expected AS (
  SELECT 'Приход' AS doc, d.id AS id, 1 AS kind, d."Склад" AS store, g."Наименование" AS item, t."Количество" AS qty
    FROM "Приход_Товары" t JOIN "Приход" d ON d.id = t.parent_id JOIN "Товары" g ON g.id = t."Товар"
   WHERE d._posted = 1
  UNION ALL
  SELECT 'Расход', d.id, -1, d."Склад", g."Наименование", t."Количество"
    FROM "Расход_Товары" t JOIN "Расход" d ON d.id = t.parent_id JOIN "Товары" g ON g.id = t."Товар"
   WHERE d._posted = 1),
expected_counts AS (SELECT doc, id, kind, store, item, qty, COUNT(*) AS n FROM expected GROUP BY 1, 2, 3, 4, 5, 6),
actual_counts AS (
  SELECT parent_type AS doc, parent_id AS id, _type AS kind, "Склад" AS store, "Товар" AS item, "Количество" AS qty,
         COUNT(*) AS n
    FROM "Журнал_Остатки" GROUP BY 1, 2, 3, 4, 5, 6)
SELECT 'missing movement', * FROM (SELECT * FROM expected_counts EXCEPT SELECT * FROM actual_counts)
UNION ALL
SELECT 'movement not given by the rows of a posted document', * FROM (SELECT * FROM actual_counts EXCEPT SELECT * FROM expected_counts);

SELECT 'negative balance', "Склад", "Товар", SUM(_type * "Количество") AS b
  FROM "Журнал_Остатки" GROUP BY 2, 3 HAVING b < -0.000001;

SELECT 'repeated number', 'Приход', "Номер", COUNT(*) FROM "Приход" WHERE "Номер" <> '' GROUP BY 3 HAVING COUNT(*) > 1;
SELECT 'repeated number', 'Расход', "Номер", COUNT(*) FROM "Расход" WHERE "Номер" <> '' GROUP BY 3 HAVING COUNT(*) > 1;

SELECT 'database damaged', integrity_check FROM pragma_integrity_check WHERE integrity_check <> 'ok';
