// The script inside carries the invoke key: a frame of another origin inside a page runs
// none of it, every top-level document and every frame of the page origin runs all of it.
if (window === window.top || window.origin === __RAW_page_origin__) {
__RAW_script__
}
