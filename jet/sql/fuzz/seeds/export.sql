INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) 
SELECT 番号, 食品群, 食品名, キロカロリ 
FROM 食品カロリ表 IN "../DB_MDB/ForExport.mdb"
