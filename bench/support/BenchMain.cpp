// The one main of every benchmark executable: a QApplication on the
// offscreen platform, then Google Benchmark.
#include <QApplication>
#include <benchmark/benchmark.h>

#include <malloc.h>

int main(int argc, char** argv)
{
    // The heap keeps what it was given between iterations: no block is
    // mapped on its own and no free top is handed back. Otherwise each
    // iteration pays again for the kernel's fresh zeroed pages, as much as
    // the previous iteration happened to give back, and one parse of the
    // same document swings between 6 and 30 ms with the heap's history. A
    // case and its peer run under the same heap.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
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
