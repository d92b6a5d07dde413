/* Rows of our own for the demo's older database (Firebird's EMPLOYEE example,
   rows and all): a field office in Brazil whose names carry Windows-1252
   letters, so the upgrade shows that they come through byte for byte; its
   employees' phone extensions are digits, as the copy of PHONE_EXT to a
   SMALLINT needs; a raise adds a row to SALARY_HISTORY, which the newer
   schema drops. Windows-1252 with CR LF line ends, like the ERP's scripts. */
INSERT INTO country (country, currency) VALUES ('Brazil', 'Real');

INSERT INTO department (dept_no, department, head_dept, budget, location, phone_no)
  VALUES ('126', 'Field Office: Brazil', '100', 450000, 'São Paulo', '(11) 3555-0100');

INSERT INTO job (job_code, job_grade, job_country, job_title, min_salary, max_salary)
  VALUES ('SRep', 4, 'Brazil', 'Representante de Vendas', 60000, 150000);
INSERT INTO job (job_code, job_grade, job_country, job_title, min_salary, max_salary)
  VALUES ('Mngr', 3, 'Brazil', 'Gerente Regional', 100000, 220000);

INSERT INTO employee (emp_no, first_name, last_name, dept_no, job_code, job_grade, job_country,
  hire_date, salary, phone_ext)
  VALUES (146, 'João', 'Conceição', '126', 'Mngr', 3, 'Brazil', '2023-02-01', 180000, '301');
INSERT INTO employee (emp_no, first_name, last_name, dept_no, job_code, job_grade, job_country,
  hire_date, salary, phone_ext)
  VALUES (147, 'Maria José', 'Gonçalves', '126', 'SRep', 4, 'Brazil', '2023-03-15', 92000, '302');
INSERT INTO employee (emp_no, first_name, last_name, dept_no, job_code, job_grade, job_country,
  hire_date, salary, phone_ext)
  VALUES (148, 'Antônio', 'Araújo', '126', 'SRep', 4, 'Brazil', '2024-08-05', 75000, NULL);

UPDATE department SET mngr_no = 146 WHERE dept_no = '126';
UPDATE employee SET salary = 98000 WHERE emp_no = 147;

INSERT INTO employee_project (emp_no, proj_id) VALUES (147, 'MKTPR');
INSERT INTO employee_project (emp_no, proj_id) VALUES (148, 'MKTPR');

INSERT INTO customer (cust_no, customer, contact_first, contact_last, phone_no, address_line1,
  city, state_province, country, postal_code)
  VALUES (1100, 'Padaria Pão Quente Ltda', 'Sebastião', 'Magalhães', '(11) 3555-2200',
  'Av. Paulista, 1000', 'São Paulo', 'SP', 'Brazil', '01310-100');

INSERT INTO sales (po_number, cust_no, sales_rep, order_status, order_date, date_needed, paid,
  qty_ordered, total_value, discount, item_type)
  VALUES ('V2400001', 1100, 147, 'open', '2024-05-02', '2024-06-01', 'n', 12, 18000.00, 0.05, 'hardware');

COMMIT;
