#pragma once
// What an accessibility client sees of a tab bar: a page tab list whose tabs are named by their
// captions (or their accessible names) and made current by their press action, which does what a
// click does (the bar reports the click, then the tab becomes current). A hidden tab (a deleted
// page) reports itself invisible, has no action and cannot be made current through it, as the
// mouse and the keys cannot reach it either.
//
// Threads: user-interface thread only.

// Every tab bar made afterwards answers this way; more calls change nothing.
void InstallTabBarAccessible();
