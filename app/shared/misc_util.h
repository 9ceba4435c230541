#pragma once

// The process-wide cache of the local service's client.
class MiscUtil {
public:
    MiscUtil() = default;
};
