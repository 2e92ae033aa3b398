-- The demonstration database's user report: a report a user saved from an enquiry, as the report
-- command writes it (its enquiry, then its prompt items and the main entity's prompt), in the user
-- reports' menu.
INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Title, Caption, Command, Params, IsUserReport) VALUES
    ('MnuReportCustomer001', 'Menu_Dynamic_Database', 1, 'Sales of a Salesperson by City',
     'Sales of a Salesperson by City', 'cmdView',
     'get (Num_Sale, Ttl_Amount) @() by (City), (Salesperson=?, ?(Customer))', 1);
