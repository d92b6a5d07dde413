/* Rows added to the fitting ones that the upgrade to the newer ERP schema
   cannot carry: text in a column that becomes INTEGER, NULLs under new
   NOT NULL constraints, rows in tables that gain NOT NULL columns without a
   default. */
INSERT INTO CONTABANCARIA (CTB_CODIGO, CTB_EMP_CODIGO, CTB_BAN_CODIGO, CTB_CONTA, CTB_AGENCIA, CTB_SALDOI)
  VALUES (1, NULL, 1, 12345.67, 321, 100);
INSERT INTO ORDEM_PRODUCAO (OP_COD, OP_EMPRESA, OP_FICHATECNICA, OP_DESCRICAO, OP_COMPRAS)
  VALUES (1, 1, 'FT-ABC', 'Lote de eixos', 3);
INSERT INTO PRODUCAO (PROD_COD, PROD_EMPRESA, PROD_ORDEM, PROD_DESCRICAO) VALUES (1, 1, NULL, 'Eixo');
