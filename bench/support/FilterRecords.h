#pragma once

// Realistic filter records for benchmarks: business category number,
// debit/credit direction (0 to 5), account code from a Chinese chart of
// accounts, and the category's name. Keys (category, direction, code) are
// unique; records come ordered by key, as the list method answers them.

#include "platform/core/data/Recordset.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct FilterRecord
{
    int ywlb;
    int jdfx;
    QString km;
    QString mc;
};

std::vector<FilterRecord> makeFilterRecords(int count, unsigned seed = 20240101);
// The same records, each with a name of its own: the category's name, the
// account code and the row's number, "股票买入100101-17".
std::vector<FilterRecord> withDistinctNames(std::vector<FilterRecord> records);
// The four fields l_ywlb, l_jdfx, vc_km, vc_mc.
QList<FieldDef> filterRecordFields();
RecordsetPtr filterRecordset(const std::vector<FilterRecord>& records);
// The record-set XML of the records, as UTF-8.
QByteArray filterRecordsXml(const std::vector<FilterRecord>& records);
