#pragma once

// The peer of searching the filter records in memory: the same records in an
// in-memory SQLite table, searched with LIKE on the code and the name.

#include "support/FilterRecords.h"

#include <benchmark/benchmark.h>

struct sqlite3;
struct sqlite3_stmt;

class SqliteLikeTable
{
public:
    explicit SqliteLikeTable(const std::vector<FilterRecord>& records);
    ~SqliteLikeTable();
    SqliteLikeTable(const SqliteLikeTable&) = delete;
    SqliteLikeTable& operator=(const SqliteLikeTable&) = delete;

    // The number of records whose code or name is LIKE the pattern ("%12%").
    int countLike(const char* pattern);

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_query = nullptr;
};

// The peer case BM_SqliteMemoryLike: "%12%" searched over the records once an
// iteration, the table filled and the query prepared beforehand.
void measureSqliteLike(benchmark::State& state, const std::vector<FilterRecord>& records);
