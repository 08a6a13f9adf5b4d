#pragma once
// The named operations on the receive tables VLRxPage and VLRxChart, with the cascades that take
// a page's or a chart's series along. Every operation throws DatabaseError; a cascade runs in one
// transaction (joining the caller's) and leaves the file as it was when it fails.

#include <cstdint>

class ConfigDatabase;
class ConfigQuery;

void DeleteRxPage(ConfigDatabase& db, ConfigQuery& q, int32_t pageId);
void DeleteRxChart(ConfigDatabase& db, ConfigQuery& q, int32_t chartId);
