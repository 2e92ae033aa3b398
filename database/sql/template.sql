-- The new-database template: no business rows; the company name and the home screen's title are
-- written when a database is made from it.
UPDATE ZuRez_Parameters SET ParamValue = 'Clientbook' WHERE ParamName = 'Template';
