#pragma once
// What an accessibility client (a screen reader, GUI automation) sees of the receive text
// display: a list, named like the view, whose items are the rows on screen. Each item gives its
// line exactly as painted (the time column included when shown); the current row is focused and
// the selected rows are selected. Only the rows on screen are items, and an item's line is
// formatted when a client asks for it, so a busy bus costs a client nothing beyond them.
// The header bar over it is a row of column headers, each named by its caption ("ID", "Da0" …),
// the "Time" caption only while the time column is shown.
//
// Threads: user-interface thread only.

// Every text display and header bar answers this way once this has run; more calls change
// nothing.
void InstallTraceAccessible();
