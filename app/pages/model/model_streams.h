#pragma once

#include "app/pages/model/api_client.h"
#include "app/shared/misc_util.h"

#include <qcoro/qcoroasyncgenerator.h>

// A new subscription to a server stream on the client that MiscUtil holds at this moment: the
// models take the client right before each subscription, so a client replaced by the folder
// watch is picked up at the next one. Dropping the generator cancels the call.
template <class T, class Req>
QCoro::AsyncGenerator<T> subscribe(ApiClient::Stream<T> (ApiClient::*method)(const Req&),
                                   Req request) {
    const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
    ApiClient::Stream<T> stream = ((*client).*method)(request);
    typename ApiClient::Stream<T>::iterator it = co_await stream.begin();
    while (it != stream.end()) {
        co_yield *it;
        co_await ++it;
    }
}

template <class T>
QCoro::AsyncGenerator<T> subscribe(
    ApiClient::Stream<T> (ApiClient::*method)(const google::protobuf::Empty&)) {
    return subscribe<T, google::protobuf::Empty>(method, google::protobuf::Empty());
}
