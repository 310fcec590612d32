#pragma once
// Inside the online module: the functions its table hands out.
#include "platform/services/online/online_api.hpp"

namespace eb::online {

void httpPerform(const EbHttpRequest* request, EbHttpAnswer* answer);

EbVideo* videoOpen(const void* bytes, std::size_t size, EbVideoInfo* info, char* why);
int videoNext(EbVideo* video, double notBefore, std::uint8_t* rgba, double* at, char* why);
void videoClose(EbVideo* video);
void videoSound(const void* bytes, std::size_t size, int rate, EbOnlineSink sink, void* user);

} // namespace eb::online
