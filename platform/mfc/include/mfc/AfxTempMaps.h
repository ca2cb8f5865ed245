// Handle wrappers that FromHandle makes for handles without an object of
// their own are owned by the calling thread and live until this is called
// (the application calls it when idle) or the thread ends. They never
// destroy the handle they wrap.
#pragma once

void AfxDeleteTempGdiMaps();
