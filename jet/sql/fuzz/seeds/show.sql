SELECT * FROM ParaTest 
