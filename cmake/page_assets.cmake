# cmake -DWEB=<web dir> -DMODULES=<node_modules> -DNODE=<node> -DOUT=<tree dir> -DGEN=<dir> -P page_assets.cmake
# Lays out lantrell's built-in tree OUT/static (the page, its icon, the icon fonts, the compiled
# style sheet and the editor) and writes GEN/page_assets.S, which pulls every file in with
# .incbin, and GEN/page_assets.cc, the table of their paths.
file(REMOVE_RECURSE ${OUT}/static)
set(static ${OUT}/static)
file(MAKE_DIRECTORY ${static})

file(COPY ${WEB}/dashboard.html DESTINATION ${static})

# The icon: Font Awesome Free's folder in the theme's primary colour.
file(READ ${MODULES}/@fortawesome/fontawesome-free/svgs/solid/folder.svg svg)
string(REPLACE "<path " "<path fill=\"#165dff\" " svg "${svg}")
file(WRITE ${static}/favicon.svg "${svg}")

# Font Awesome 4.7.0 with its font beside it; only the woff2 form is shipped.
set(fa ${MODULES}/font-awesome)
file(READ ${fa}/css/font-awesome.min.css css)
string(REGEX REPLACE "src:url\\('../fonts/fontawesome-webfont.eot\\?v=4.7.0'\\);src:[^;}]*"
       "src:url('fontawesome-webfont.woff2?v=4.7.0') format('woff2')" css "${css}")
if(NOT css MATCHES "url\\('fontawesome-webfont.woff2")
  message(FATAL_ERROR "font-awesome.min.css: its @font-face rule has an unexpected form")
endif()
file(WRITE ${static}/font-awesome.min.css "${css}")
file(COPY ${fa}/fonts/fontawesome-webfont.woff2 DESTINATION ${static})

execute_process(COMMAND ${NODE} ${MODULES}/tailwindcss/lib/cli.js -c ${WEB}/tailwind.config.js -i ${WEB}/page.css
                        -o ${static}/tailwind.css --minify
                RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE log)
if(failed)
  message(FATAL_ERROR "tailwindcss failed:\n${log}")
endif()

# The editor in its AMD form, with the Chinese message bundle only.
file(COPY ${MODULES}/monaco-editor/min/vs DESTINATION ${static}
     PATTERN "nls.messages.*.js" EXCLUDE)
file(COPY ${MODULES}/monaco-editor/min/vs/nls.messages.zh-cn.js DESTINATION ${static}/vs)

file(GLOB_RECURSE files RELATIVE ${static} ${static}/*)
list(SORT files)
set(asm "// Written by cmake/page_assets.cmake.\n\t.section .rodata.tv_page_assets,\"a\"\n")
set(decls "")
set(rows "")
set(i 0)
foreach(f IN LISTS files)
  string(APPEND asm "\t.balign 16\n\t.globl tv_page_${i}\n\t.hidden tv_page_${i}\ntv_page_${i}:\n"
                    "\t.incbin \"${static}/${f}\"\n\t.globl tv_page_${i}_end\n\t.hidden tv_page_${i}_end\n"
                    "tv_page_${i}_end:\n")
  string(APPEND decls "extern \"C\" const char tv_page_${i}[], tv_page_${i}_end[];\n")
  string(APPEND rows "        {\"${f}\", {tv_page_${i}, static_cast<size_t>(tv_page_${i}_end - tv_page_${i})}},\n")
  math(EXPR i "${i} + 1")
endforeach()
# No executable stack for the object that holds the tree.
string(APPEND asm "\t.section .note.GNU-stack,\"\",%progbits\n")
file(WRITE ${GEN}/page_assets.S "${asm}")
file(WRITE ${GEN}/page_assets.cc "// Written by cmake/page_assets.cmake.
#include \"filemanager/page_assets.h\"

${decls}
namespace filemanager {

const platform::http::StaticTree& pageAssets() {
    static const platform::http::StaticTree tree({
${rows}    });
    return tree;
}

}  // namespace filemanager
")
