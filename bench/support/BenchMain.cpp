// The one main of every benchmark executable: a QApplication on the
// offscreen platform, then Google Benchmark.
#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    // The heap is the product's: glibc's own mmap and trim thresholds, as
    // qlhost runs with. Raised to 1 GB, they kept each iteration's pages for
    // the next, and the 1M list load took a third less time here (pugixml's
    // parse, its peer, three quarters less); the host gained nothing from
    // them (start to shown list at 1M: the same CPU time, 9 MB more at
    // peak), so figures under them told of a heap the product does not have.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
