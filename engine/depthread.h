// Reads the depth of the one pixel under the mouse every frame without waiting for the GPU:
// each request reads into one of two pixel-pack buffers, each collect maps the other, which
// the previous frame's request filled. The pixel is read once its frame is drawn, at the
// window's swap (WindowPixelRead). The answer is therefore one frame old; before any request
// has been answered it is 1.0 (the far plane). Main thread only.
#pragma once

void DepthReadInit();
void DepthReadExit();
// x and y are drawable pixels, y counted from the bottom. With alpha set the pixel's alpha is
// read instead of its depth.
void DepthReadRequest(int x, int y, bool alpha);
// Reads now what the requests made since the last swap ask for, rather than at the swap: the
// answers then hold the picture as it is now.
void DepthReadFinish();
// Depth in 0..1 (or alpha / 255) of the request one frame earlier; 1.0 when nothing can be read.
float DepthReadCollect(bool alpha);
