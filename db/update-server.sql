-- Update server of the Vantiro updater: the catalogue the "Update" program
-- reads and the access log it writes. Load it into the (empty) database that
-- is to hold the catalogue, as an administrator:
--
--   SET @vantiro_updater_password = '...';          -- required
--   SET @vantiro_updater_user = 'vantiro_update';    -- optional, this default
--   SET @vantiro_updater_host = '%';                 -- optional, this default
--   USE <database>; SOURCE update-server.sql;
--
-- (with the mariadb command-line client: the routines below use DELIMITER).
--
-- The updater's account may only read configuracao, modulos and versoes,
-- append to acessos and call fn_autenticar_cliente, which answers whether a
-- customer's user name and password match (1) or not (0). It cannot read
-- clientes: passwords are kept there as salted, iterated SHA-256 hashes, set
-- by an administrator with
--
--   CALL sp_definir_senha_cliente('CLIENTE', 'SENHA');   -- adds the customer if new
--
-- Reloading the file keeps existing rows; a plain-text tx_senha left by an
-- earlier version is turned into a hash and cleared, and the updater's old
-- right to read clientes is revoked. Text is Windows-1252 (latin1 in MariaDB).
-- Needs MariaDB 10.10 or later (RANDOM_BYTES).

CREATE TABLE IF NOT EXISTS configuracao (
  id_configuracao INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  tx_endereco     VARCHAR(60) NOT NULL,
  -- "I": in maintenance; anything else: available
  tp_situacao     CHAR(1) NULL
) ENGINE = InnoDB DEFAULT CHARSET = latin1;

CREATE TABLE IF NOT EXISTS clientes (
  tx_cliente VARCHAR(40) NOT NULL PRIMARY KEY,
  -- the plain password of earlier versions; emptied when this file is loaded
  tx_senha   VARCHAR(20) CHARACTER SET latin1 COLLATE latin1_bin NULL
) ENGINE = InnoDB DEFAULT CHARSET = latin1;

-- The password as fn_hash_senha(tx_senha_sal, password, nr_senha_iteracoes):
-- compared byte for byte, so letter case matters.
ALTER TABLE clientes
  ADD COLUMN IF NOT EXISTS tx_senha_sal CHAR(32) CHARACTER SET latin1 NULL,
  ADD COLUMN IF NOT EXISTS tx_senha_hash CHAR(64) CHARACTER SET latin1 NULL,
  ADD COLUMN IF NOT EXISTS nr_senha_iteracoes INT NULL;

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
  -- SHA-256 of the file, 64 hexadecimal digits: the downloaded file must
  -- match it, and a row without it is refused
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

-- Salted SHA-256, applied Iterations times: SHA2(salt + password), then
-- SHA2(previous + salt) for each further round.
DROP FUNCTION IF EXISTS fn_hash_senha;
DELIMITER $$
CREATE FUNCTION fn_hash_senha(p_sal VARCHAR(64) CHARACTER SET latin1,
                              p_senha VARCHAR(255) CHARACTER SET latin1,
                              p_iteracoes INT)
  RETURNS CHAR(64) CHARACTER SET latin1
  DETERMINISTIC CONTAINS SQL
BEGIN
  DECLARE v_hash CHAR(64) CHARACTER SET latin1 DEFAULT SHA2(CONCAT(p_sal, p_senha), 256);
  DECLARE v_i INT DEFAULT 1;
  WHILE v_i < p_iteracoes DO
    SET v_hash = SHA2(CONCAT(v_hash, p_sal), 256);
    SET v_i = v_i + 1;
  END WHILE;
  RETURN v_hash;
END$$
DELIMITER ;

-- The login of the "Update" program: 1 when the customer exists and the
-- password matches, else 0. Runs with the rights of whoever loaded this file.
DROP FUNCTION IF EXISTS fn_autenticar_cliente;
DELIMITER $$
CREATE DEFINER = CURRENT_USER FUNCTION fn_autenticar_cliente(
    p_cliente VARCHAR(40) CHARACTER SET latin1,
    p_senha VARCHAR(255) CHARACTER SET latin1)
  RETURNS TINYINT
  READS SQL DATA SQL SECURITY DEFINER
BEGIN
  DECLARE v_sal CHAR(32) CHARACTER SET latin1;
  DECLARE v_hash CHAR(64) CHARACTER SET latin1;
  DECLARE v_iteracoes INT;
  SELECT tx_senha_sal, tx_senha_hash, nr_senha_iteracoes INTO v_sal, v_hash, v_iteracoes
    FROM clientes WHERE tx_cliente = p_cliente LIMIT 1;
  IF v_hash IS NULL OR v_sal IS NULL OR v_iteracoes IS NULL OR p_senha IS NULL THEN
    RETURN 0;
  END IF;
  RETURN IF(BINARY fn_hash_senha(v_sal, p_senha, v_iteracoes) = BINARY v_hash, 1, 0);
END$$
DELIMITER ;

-- For administrators: sets a customer's password, adding the customer when new.
DROP PROCEDURE IF EXISTS sp_definir_senha_cliente;
DELIMITER $$
CREATE DEFINER = CURRENT_USER PROCEDURE sp_definir_senha_cliente(
    p_cliente VARCHAR(40) CHARACTER SET latin1,
    p_senha VARCHAR(255) CHARACTER SET latin1)
  MODIFIES SQL DATA SQL SECURITY INVOKER
BEGIN
  DECLARE v_sal CHAR(32) CHARACTER SET latin1 DEFAULT LOWER(HEX(RANDOM_BYTES(16)));
  INSERT INTO clientes (tx_cliente, tx_senha, tx_senha_sal, tx_senha_hash, nr_senha_iteracoes)
    VALUES (p_cliente, NULL, v_sal, fn_hash_senha(v_sal, p_senha, 10000), 10000)
    ON DUPLICATE KEY UPDATE tx_senha = NULL, tx_senha_sal = VALUES(tx_senha_sal),
      tx_senha_hash = VALUES(tx_senha_hash), nr_senha_iteracoes = VALUES(nr_senha_iteracoes);
END$$
DELIMITER ;

-- Plain passwords of an earlier version become hashes (each row its own salt).
DROP PROCEDURE IF EXISTS sp_vantiro_migrar_senhas;
DELIMITER $$
CREATE PROCEDURE sp_vantiro_migrar_senhas()
  MODIFIES SQL DATA
BEGIN
  DECLARE v_cliente VARCHAR(40) CHARACTER SET latin1;
  DECLARE v_senha VARCHAR(20) CHARACTER SET latin1;
  DECLARE v_fim INT DEFAULT 0;
  DECLARE c CURSOR FOR SELECT tx_cliente, tx_senha FROM clientes WHERE tx_senha IS NOT NULL;
  DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_fim = 1;
  OPEN c;
  ler: LOOP
    FETCH c INTO v_cliente, v_senha;
    IF v_fim THEN LEAVE ler; END IF;
    CALL sp_definir_senha_cliente(v_cliente, v_senha);
  END LOOP;
  CLOSE c;
END$$
DELIMITER ;
CALL sp_vantiro_migrar_senhas();
DROP PROCEDURE sp_vantiro_migrar_senhas;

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
-- Earlier versions let the updater read clientes: no more.
SET @vantiro_sql = IF(EXISTS(SELECT 1 FROM information_schema.TABLE_PRIVILEGES
                             WHERE GRANTEE = @vantiro_acct AND TABLE_SCHEMA = DATABASE()
                               AND TABLE_NAME = 'clientes'),
  CONCAT('REVOKE ALL PRIVILEGES ON ', @vantiro_db, '.clientes FROM ', @vantiro_acct),
  'DO 0');
PREPARE vantiro_stmt FROM @vantiro_sql;
EXECUTE vantiro_stmt;
SET @vantiro_sql = CONCAT('GRANT EXECUTE ON FUNCTION ', @vantiro_db,
                          '.fn_autenticar_cliente TO ', @vantiro_acct);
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
