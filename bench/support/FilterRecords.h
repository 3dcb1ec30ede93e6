#pragma once

// Filter records for benchmarks: business category number, debit/credit
// direction (0 to 5), account code and the category's name. Keys (category,
// direction, code) are unique; records come ordered by key, as the list
// method answers them.
//
// Two shapes of data, and every pair of benchmarks is held on both:
// - Hierarchical: a chart of accounts as real ones are, codes of four levels
//   that share long prefixes (1002, 100201, 10020101, 1002010101); ten
//   categories with their names, each listing its own tenth of the chart in
//   all six directions (a sixth as many distinct codes as records).
// - Distinct: every code and every name differs from all others, so that no
//   dictionary of repeated strings helps.

#include "platform/core/data/Recordset.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <string>
#include <vector>

struct FilterRecord
{
    int ywlb;
    int jdfx;
    QString km;
    QString mc;
};

enum class RecordShape { Hierarchical, Distinct };

std::vector<FilterRecord> makeFilterRecords(int count, RecordShape shape = RecordShape::Hierarchical);
// The same records, each with a name of its own: the category's name, the
// account code and the row's number, "股票买入100101-17".
std::vector<FilterRecord> withDistinctNames(std::vector<FilterRecord> records);
// The four fields l_ywlb, l_jdfx, vc_km, vc_mc.
QList<FieldDef> filterRecordFields();
RecordsetPtr filterRecordset(const std::vector<FilterRecord>& records);
// The record-set XML of the records, as UTF-8.
QByteArray filterRecordsXml(const std::vector<FilterRecord>& records);

// The sizes and shapes that growth is measured over, and one set of records
// of each, made once per process.
struct RecordSample
{
    int count;
    RecordShape shape;
    // "_100k/hierarchical", the suffix of a benchmark's name.
    std::string suffix() const;
    const std::vector<FilterRecord>& records() const;
};
const std::vector<RecordSample>& recordSamples();

namespace benchmark {
class State;
}

// Registers a case and its peers for every sample, side by side:
// "BM_Case_100k/hierarchical", "BM_Peer_100k/hierarchical", ... Each peer's
// label names its case ("peer of BM_Case"), for bench/growth.py.
using SampledBenchmark = void (*)(benchmark::State&, const RecordSample&);
struct SampledPeer
{
    const char* name;
    SampledBenchmark measure;
};
void registerCase(const char* name, SampledBenchmark measure, std::initializer_list<SampledPeer> peers);
void registerPair(const char* name, SampledBenchmark measure, const char* peerName, SampledBenchmark peer);
// Labels a peer measured on its own with the case it stands beside.
void labelPeerOf(benchmark::State& state, const char* caseName);

// The peer case BM_PugixmlParseOnly: pugixml's parse of a UTF-8 document
// into its tree, nothing read from it.
void measurePugixmlParse(benchmark::State& state, const QByteArray& utf8);
