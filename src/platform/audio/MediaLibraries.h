#pragma once

namespace plat {

// The FFmpeg libraries, opened when the program first calls one of their
// functions (see MediaLibraries.cpp), not at start.
class MediaLibraries
{
public:
    static bool isLoaded();
};

} // namespace plat
