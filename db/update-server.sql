-- Update server of the Vantiro updater: the catalogue the "Update" program
-- reads and the access log it writes. Load it into the (empty) database that
-- is to hold the catalogue, as an administrator:
--
--   SET @vantiro_updater_password = '...';          -- required
--   SET @vantiro_updater_user = 'vantiro_update';    -- optional, this default
--   SET @vantiro_updater_host = '%';                 -- optional, this default
--   USE <database>; SOURCE update-server.sql;
--
-- The updater's account may only read configuracao, clientes, modulos and
-- versoes and append to acessos. Reloading the file keeps existing rows.
-- Text is Windows-1252 (latin1 in MariaDB).

CREATE TABLE IF NOT EXISTS configuracao (
  id_configuracao INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tx_endereco     VARCHAR(60) NOT NULL,
  -- "I": in maintenance; anything else: available
  tp_situacao     CHAR(1) NULL
) ENGINE = InnoDB DEFAULT CHARSET = latin1;

CREATE TABLE IF NOT EXISTS clientes (
  tx_cliente VARCHAR(40) NOT NULL PRIMARY KEY,
  -- compared byte for byte: letter case matters
  tx_senha   VARCHAR(20) CHARACTER SET latin1 COLLATE latin1_bin NULL
) ENGINE = InnoDB DEFAULT CHARSET = latin1;

CREATE TABLE IF NOT EXISTS modulos (
  tx_cliente VARCHAR(40) NOT NULL,
  tx_modulo  VARCHAR(40) NOT NULL,
  PRIMARY KEY (tx_cliente, tx_modulo)
) ENGINE = InnoDB DEFAULT CHARSET = latin1;

CREATE TABLE IF NOT EXISTS versoes (
  id_versao  INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tx_modulo  VARCHAR(40) NOT NULL,
  -- a plain file name: the program refuses anything with a folder in it
  tx_arquivo VARCHAR(20) NULL,
  -- dotted decimal, up to four parts
  tx_versao  VARCHAR(20) NULL,
  -- "C": common file every customer receives
  tp_modulo  CHAR(1) NULL,
  -- "D": the database package (its version is the database version)
  tp_arquivo CHAR(1) NULL,
  -- optional SHA-256 of the file, 64 hexadecimal digits; when present the
  -- downloaded file must match it
  tx_sha256  CHAR(64) NULL,
  KEY ix_versoes_modulo (tx_modulo)
) ENGINE = InnoDB DEFAULT CHARSET = latin1;

CREATE TABLE IF NOT EXISTS acessos (
  id_acesso     BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  dt_acesso     TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  tx_cliente    VARCHAR(40) NULL,
  tx_origem     VARCHAR(40) NULL,
  tx_descricao  VARCHAR(60) NULL,
  tx_ip         VARCHAR(46) NULL,
  tx_computador VARCHAR(64) NULL
) ENGINE = InnoDB DEFAULT CHARSET = latin1;

-- The program reads the first row; a fresh catalogue starts available.
INSERT INTO configuracao (tx_endereco, tp_situacao)
  SELECT '/sistema/update/', 'A' FROM DUAL
  WHERE NOT EXISTS (SELECT 1 FROM configuracao);

-- The updater's account: least privilege. Names and password arrive in user
-- variables and are quoted by the server, never pasted by hand.
SET @vantiro_u = QUOTE(COALESCE(@vantiro_updater_user, 'vantiro_update'));
SET @vantiro_h = QUOTE(COALESCE(@vantiro_updater_host, '%'));
SET @vantiro_acct = CONCAT(@vantiro_u, '@', @vantiro_h);
SET @vantiro_db = CONCAT('`', REPLACE(DATABASE(), '`', '``'), '`');

-- Without a password (or a selected database) the statement below names a
-- function that does not exist, and the load stops with that error.
SET @vantiro_sql = IF(@vantiro_updater_password IS NULL OR DATABASE() IS NULL,
  'DO vantiro_updater_password_and_database_must_be_set()',
  CONCAT('CREATE USER IF NOT EXISTS ', @vantiro_acct,
         ' IDENTIFIED BY ', QUOTE(@vantiro_updater_password)));
PREPARE vantiro_stmt FROM @vantiro_sql;
EXECUTE vantiro_stmt;
SET @vantiro_sql = CONCAT('ALTER USER ', @vantiro_acct,
                          ' IDENTIFIED BY ', QUOTE(@vantiro_updater_password));
PREPARE vantiro_stmt FROM @vantiro_sql;
EXECUTE vantiro_stmt;
SET @vantiro_sql = CONCAT('GRANT SELECT ON ', @vantiro_db, '.configuracao TO ', @vantiro_acct);
PREPARE vantiro_stmt FROM @vantiro_sql;
EXECUTE vantiro_stmt;
SET @vantiro_sql = CONCAT('GRANT SELECT ON ', @vantiro_db, '.clientes TO ', @vantiro_acct);
PREPARE vantiro_stmt FROM @vantiro_sql;
EXECUTE vantiro_stmt;
SET @vantiro_sql = CONCAT('GRANT SELECT ON ', @vantiro_db, '.modulos TO ', @vantiro_acct);
PREPARE vantiro_stmt FROM @vantiro_sql;
EXECUTE vantiro_stmt;
SET @vantiro_sql = CONCAT('GRANT SELECT ON ', @vantiro_db, '.versoes TO ', @vantiro_acct);
PREPARE vantiro_stmt FROM @vantiro_sql;
EXECUTE vantiro_stmt;
SET @vantiro_sql = CONCAT('GRANT INSERT ON ', @vantiro_db, '.acessos TO ', @vantiro_acct);
PREPARE vantiro_stmt FROM @vantiro_sql;
EXECUTE vantiro_stmt;
DEALLOCATE PREPARE vantiro_stmt;
SET @vantiro_sql = NULL, @vantiro_u = NULL, @vantiro_h = NULL, @vantiro_acct = NULL, @vantiro_db = NULL;
