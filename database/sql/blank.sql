-- The empty database the work copy of a database file starts from. Writing the version makes the file
-- a proper database file (with its header) rather than an empty file.
PRAGMA user_version = 1;
