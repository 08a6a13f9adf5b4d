#pragma once
// What an accessibility client (a screen reader, GUI automation) sees of the receive text
// display: a list, named like the view, whose items are the rows on screen. Each item gives its
// line exactly as painted (the time column included when shown); the current row is focused and
// the selected rows are selected. Only the rows on screen are items, and an item's line is
// formatted when a client asks for it, so a busy bus costs a client nothing beyond them.
//
// Threads: user-interface thread only.

// Every text display made afterwards answers this way; more calls change nothing.
void InstallTraceAccessible();
