#pragma once

// The ODBC driver manager's functions called through the library opened on first use: unixODBC
// (and the libraries it brings) loads when a server database or the data source list is first
// used, not at start, since most sessions only open database files. Include in place of <sql.h>,
// <sqlext.h> and <sqlucode.h>, in source files only: each name below becomes a call through the
// opened library; one called but not listed here is reported by OdbcLibraryTest.

#include "platform/runtime/LazyLibrary.h"
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace dao {

// unixODBC 2.3.
RT_LAZY_LIBRARY(odbcLibrary, "libodbc.so.2")

}  // namespace dao

#define SQLAllocHandle(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLAllocHandle)(__VA_ARGS__)
#define SQLBindParameter(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLBindParameter)(__VA_ARGS__)
#define SQLCancel(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLCancel)(__VA_ARGS__)
#define SQLColAttributeW(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLColAttributeW)(__VA_ARGS__)
#define SQLColumnsW(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLColumnsW)(__VA_ARGS__)
#define SQLDataSourcesW(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLDataSourcesW)(__VA_ARGS__)
#define SQLDescribeColW(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLDescribeColW)(__VA_ARGS__)
#define SQLDisconnect(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLDisconnect)(__VA_ARGS__)
#define SQLDriverConnectW(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLDriverConnectW)(__VA_ARGS__)
#define SQLEndTran(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLEndTran)(__VA_ARGS__)
#define SQLExecute(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLExecute)(__VA_ARGS__)
#define SQLFetch(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLFetch)(__VA_ARGS__)
#define SQLFreeHandle(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLFreeHandle)(__VA_ARGS__)
#define SQLFreeStmt(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLFreeStmt)(__VA_ARGS__)
#define SQLGetData(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLGetData)(__VA_ARGS__)
#define SQLGetDiagRecW(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLGetDiagRecW)(__VA_ARGS__)
#define SQLGetInfoW(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLGetInfoW)(__VA_ARGS__)
#define SQLMoreResults(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLMoreResults)(__VA_ARGS__)
#define SQLNumParams(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLNumParams)(__VA_ARGS__)
#define SQLNumResultCols(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLNumResultCols)(__VA_ARGS__)
#define SQLPrepareW(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLPrepareW)(__VA_ARGS__)
#define SQLPrimaryKeysW(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLPrimaryKeysW)(__VA_ARGS__)
#define SQLRowCount(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLRowCount)(__VA_ARGS__)
#define SQLSetConnectAttr(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLSetConnectAttr)(__VA_ARGS__)
#define SQLSetEnvAttr(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLSetEnvAttr)(__VA_ARGS__)
#define SQLSetStmtAttr(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLSetStmtAttr)(__VA_ARGS__)
#define SQLStatisticsW(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLStatisticsW)(__VA_ARGS__)
#define SQLTablesW(...) RT_LAZY_FUNCTION(::dao::odbcLibrary(), SQLTablesW)(__VA_ARGS__)
