// The pictures of a trace file as the file manager asks for them: the
// thumbnail (stream), the extracted image (path) and the preview pane
// (a host window), each saved as PNG.
#pragma once

#include <string>

#include "HostCommon.h"

int thumbnail(const Options& options, const std::u16string& file);
int extractImage(const Options& options, const std::u16string& file);
int preview(const Options& options, const std::u16string& file);

// "N" as N x N, "WxH" as W x H; false for anything else.
bool parseSize(const std::string& text, int& width, int& height);
// Lets the window system run what is waiting (painting).
void pumpMessages();
