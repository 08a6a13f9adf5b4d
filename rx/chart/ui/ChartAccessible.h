#pragma once
// What an accessibility client sees of a chart: a chart named by its axis titles and the titles
// of its series as its legend shows them; its tool strip's controls under their captions; and
// one check box per legend entry, named by its series, checked while the series is shown, whose
// toggle (or press) action hides or shows the series as a click on the entry does.
//
// Threads: user-interface thread only.

// Every chart made afterwards answers this way; more calls change nothing.
void InstallChartAccessible();
