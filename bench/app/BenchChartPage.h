#pragma once
// The chart page both window benchmarks draw: one page "Bench" of four Y-T charts in a 2 × 2 grid,
// ten u16 series each, charting the standard identifiers 0..39 (bytes 0,1, K 1, B 0).

class ConfigQuery;

void WriteBenchChartPage(ConfigQuery& q);
