/*
 * Offers MD5 through an object that owns a heap context and leaves the hashing to md5_detail. The
 * constructor runs the first Init; Updates then gather the message and Final ends it.
 */
#include "foundation/crypt/md5.h"

#include "foundation/crypt/md5_core.h"

#include <cstring>

namespace basic_crypt {

CMD5::CMD5() : context_(new Context) { Init(); }

CMD5::~CMD5() { delete context_; }

void CMD5::Init()
{
    context_->state[0] = md5_detail::kInitA;
    context_->state[1] = md5_detail::kInitB;
    context_->state[2] = md5_detail::kInitC;
    context_->state[3] = md5_detail::kInitD;
    // The buffer needs no clearing, since a zero count marks it as empty.
    context_->count[0] = context_->count[1] = 0;
}

void CMD5::Update(const unsigned char* data, unsigned int length)
{
    if (data == nullptr || length == 0) return;
    md5_detail::Absorb(context_->state, context_->count, context_->buffer, data, length);
}

void CMD5::Calculate(const unsigned char* data, unsigned int length, unsigned char* digest)
{
    // Continues whatever earlier Updates hashed, as Init is not called here.
    Update(data, length);
    Final(digest);
}

void CMD5::Final(unsigned char* digest)
{
    unsigned char out[16];
    md5_detail::Finish(context_->state, context_->count, context_->buffer, out);
    if (digest != nullptr) std::memcpy(digest, out, sizeof(out));
    std::memset(context_, 0, sizeof(Context));
}

}  // namespace basic_crypt
