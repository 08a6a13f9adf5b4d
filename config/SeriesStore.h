#pragma once
// The named operations on VLRxSeries, the series of the receive charts. Every operation throws
// DatabaseError.

#include <cstdint>

class ConfigQuery;

void DeleteRxSeries(ConfigQuery& q, int64_t seriesId);
