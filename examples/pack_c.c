/* Packs a file with the C API, unpacks it again and checks the bytes.
 *
 *   pack_c FILE PACKED [MODE [LEVEL]]   MODE: good (the default), fast, auto
 *   pack_c -u PACKED OUT                unpacks PACKED into OUT
 *
 * Build against an installed library with
 *   cc -std=c11 pack_c.c $(pkg-config --cflags --libs zarvopak)
 */
#include <zarvopak/zarvopak.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Reads the whole file into a buffer that starts at 64 KB and doubles each time it fills; a
   65536-byte file grows to 131072 before fread returns 0. The result is NULL if the file cannot be
   opened or a growth fails, when the buffer is freed. */
static unsigned char* read_file(const char* name, size_t* size)
{
    FILE* f = fopen(name, "rb");
    if (!f)
        return NULL;
    size_t cap = 1 << 16, n = 0;
    unsigned char* bytes = malloc(cap);
    size_t got;
    while (bytes && (got = fread(bytes + n, 1, cap - n, f)) > 0) {
        n += got;
        if (n == cap) {
            unsigned char* more = realloc(bytes, cap *= 2);
            if (!more)
                free(bytes);
            bytes = more;
        }
    }
    fclose(f);
    *size = n;
    return bytes;
}

/* Returns 1 only if every byte was written and the close succeeded, since buffered write errors
   can surface only at fclose. */
static int write_file(const char* name, const void* bytes, size_t size)
{
    FILE* f = fopen(name, "wb");
    if (!f)
        return 0;
    const int ok = fwrite(bytes, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

static int fail(const char* what, size_t result)
{
    fprintf(stderr, "pack_c: %s: %s\n", what, zarvopak_error_name(result));
    return 1;
}

int main(int argc, char** argv)
{
    /* A different library version only prompts a warning; the program goes on. */
    if (zarvopak_version_number() != ZARVOPAK_VERSION_NUMBER)
        fprintf(stderr, "pack_c: built for %d, running with %u\n", ZARVOPAK_VERSION_NUMBER, zarvopak_version_number());
    if (argc == 4 && strcmp(argv[1], "-u") == 0) {
        size_t size = 0;
        unsigned char* packed = read_file(argv[2], &size);
        /* A negative content size means the bytes do not parse as a packed file, as the message
           below states. */
        const long long content = packed ? zarvopak_content_size(packed, size) : -1;
        if (content < 0) {
            fprintf(stderr, "pack_c: %s is not a packed file\n", argv[2]);
            free(packed);
            return 1;
        }
        /* A zero-size content still gets a one-byte buffer, so the pointer passed to unpack is not
           NULL. */
        unsigned char* data = malloc(content ? (size_t)content : 1);
        const size_t n = zarvopak_unpack(data, (size_t)content, packed, size);
        /* On error fail prints and returns 1, so !fail makes ok 0. */
        const int ok = zarvopak_is_error(n) ? !fail(argv[2], n) : write_file(argv[3], data, n);
        free(data);
        free(packed);
        return ok ? 0 : 1;
    }
    if (argc < 3) {
        fprintf(stderr, "usage: pack_c FILE PACKED [good|fast|auto [LEVEL]] | pack_c -u PACKED OUT\n");
        return 2;
    }
    const int mode = argc > 3 && strcmp(argv[3], "fast") == 0   ? ZARVOPAK_FAST
                     : argc > 3 && strcmp(argv[3], "auto") == 0 ? ZARVOPAK_AUTO
                                                                : ZARVOPAK_GOOD;
    /* Without a LEVEL argument the level is 1. */
    const int level = argc > 4 ? atoi(argv[4]) : 1;

    size_t size = 0;
    unsigned char* data = read_file(argv[1], &size);
    if (!data) {
        fprintf(stderr, "pack_c: cannot read %s\n", argv[1]);
        return 1;
    }
    /* Sized for the worst case of size input bytes, so pack has enough room. */
    const size_t bound = zarvopak_pack_bound(size);
    unsigned char* packed = malloc(bound);
    const size_t n = zarvopak_pack(packed, bound, data, size, mode, level);
    if (zarvopak_is_error(n))
        return fail("pack", n);

    unsigned char* back = malloc(size ? size : 1);
    const size_t m = zarvopak_unpack(back, size, packed, n);
    if (zarvopak_is_error(m))
        return fail("unpack", m);
    /* Both the length and every byte must match the original. */
    if (m != size || memcmp(back, data, size) != 0) {
        fprintf(stderr, "pack_c: the unpacked bytes differ\n");
        return 1;
    }
    printf("%zu -> %zu bytes\n", size, n);
    free(back);
    free(data);
    const int ok = write_file(argv[2], packed, n);
    free(packed);
    return ok ? 0 : 1;
}
