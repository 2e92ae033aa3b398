-- The profile database: the layouts and settings a user saves on this installation (list and details
-- layouts, pivot tables, page set-ups, chart and slide series formats). It starts empty.

CREATE TABLE ZuRez_Templ (
    Templ_Code INTEGER PRIMARY KEY AUTOINCREMENT,
    Templ_Name TEXT(255) COLLATE NOCASE,
    HdrHeight INTEGER,
    RowHeight REAL,
    Sort TEXT(255) COLLATE NOCASE,
    Sort2 TEXT(255) COLLATE NOCASE,
    Sort3 TEXT(255) COLLATE NOCASE,
    Sort_Asc BOOLEAN NOT NULL DEFAULT 0,
    Totals TEXT(255) COLLATE NOCASE
);
-- One row per layout name.
CREATE UNIQUE INDEX IX_ZuRez_Templ_Templ_Name ON ZuRez_Templ (Templ_Name);

CREATE TABLE ZuRez_TemplDetails (
    Templ_Code INTEGER NOT NULL,
    Field_Name TEXT(255) COLLATE NOCASE,
    Field_ShowCodes BOOLEAN NOT NULL DEFAULT 0,
    Field_Width REAL,
    Field_Visible BOOLEAN NOT NULL DEFAULT -1,
    Field_DisplayAs INTEGER,
    Field_Orientation INTEGER
);
CREATE INDEX IX_ZuRez_TemplDetails_Templ_Code ON ZuRez_TemplDetails (Templ_Code, Field_Name);

CREATE TABLE ZuRez_Print_Tmpl (
    Template_Name LONGTEXT COLLATE NOCASE,
    Orientation INTEGER,
    MarginLeft DOUBLE,
    MarginRight DOUBLE,
    MarginTop DOUBLE,
    MarginBottom DOUBLE,
    MarginFooter DOUBLE,
    MarginHeader DOUBLE
);
CREATE INDEX IX_ZuRez_Print_Tmpl_Template_Name ON ZuRez_Print_Tmpl (Template_Name);

CREATE TABLE ZuRez_GraphSetting (
    Field TEXT(255) NOT NULL COLLATE NOCASE PRIMARY KEY,
    SeriesType INTEGER,
    Color INTEGER,
    Border INTEGER,
    GradientStyle INTEGER,
    GradientVariant INTEGER,
    GradientDegree DOUBLE,
    MarkerStyle INTEGER,
    HasDataLabels BOOLEAN NOT NULL DEFAULT 0,
    DataLabelsFontName TEXT(50) COLLATE NOCASE,
    DataLabelsFontSize DOUBLE,
    DataLabelsFontItalic BOOLEAN NOT NULL DEFAULT 0,
    DataLabelsFontUnderLine BOOLEAN NOT NULL DEFAULT 0,
    DataLabelsFontBold BOOLEAN NOT NULL DEFAULT 0,
    DataLabelsFormat TEXT(50) COLLATE NOCASE,
    yTitle TEXT(255) COLLATE NOCASE,
    LegendText TEXT(255) COLLATE NOCASE
);

CREATE TABLE ZuRez_PptSetting (
    Field TEXT(255) NOT NULL COLLATE NOCASE PRIMARY KEY,
    LegendText TEXT(255) COLLATE NOCASE,
    SerieType INTEGER,
    Color INTEGER,
    GradientStyle INTEGER,
    GradientVariant INTEGER,
    GradientDegree DOUBLE,
    Border INTEGER,
    yTitle TEXT(255) COLLATE NOCASE
);
