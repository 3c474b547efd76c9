# lantrell's page and its assets, built into the program. npm installs the pinned packages of
# web/package-lock.json once (again only when the lock file changes); the tree is then laid out
# and assembled into tv_page_assets whenever the page or the packages change.
set(TV_NODE_MODULES "" CACHE PATH
    "A node_modules tree installed from web/package-lock.json, for builds that cannot reach npm (empty: npm ci in the build dir)")
find_program(TV_NODE node nodejs)
if(NOT TV_NODE)
  message(FATAL_ERROR "lantrell's page is built with Node.js: install nodejs and npm (scripts/setup.sh does)")
endif()

set(web ${CMAKE_SOURCE_DIR}/web)
if(TV_NODE_MODULES)
  set(TV_PAGE_MODULES ${TV_NODE_MODULES})
  set(modules_stamp ${TV_NODE_MODULES}/.package-lock.json)
else()
  find_program(TV_NPM npm)
  if(NOT TV_NPM)
    message(FATAL_ERROR "lantrell's page assets come from npm: install npm (scripts/setup.sh does), or set "
                        "TV_NODE_MODULES to a node_modules tree installed elsewhere with `npm ci` in web/")
  endif()
  set(npm_dir ${CMAKE_BINARY_DIR}/web)
  set(TV_PAGE_MODULES ${npm_dir}/node_modules)
  set(modules_stamp ${npm_dir}/installed.stamp)
  # The browser test's driver is a dev package: builds without tests leave it out.
  if(TV_TESTS)
    set(npm_omit "")
  else()
    set(npm_omit --omit=dev)
  endif()
  add_custom_command(
    OUTPUT ${modules_stamp}
    COMMAND ${CMAKE_COMMAND} -E copy ${web}/package.json ${web}/package-lock.json ${npm_dir}
    COMMAND ${TV_NPM} ci --no-audit --no-fund --loglevel=error ${npm_omit}
    COMMAND ${CMAKE_COMMAND} -E touch ${modules_stamp}
    DEPENDS ${web}/package.json ${web}/package-lock.json
    WORKING_DIRECTORY ${npm_dir}
    COMMENT "Installing the page's packages with npm ci"
    VERBATIM)
  file(MAKE_DIRECTORY ${npm_dir})
endif()

set(gen ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${gen}/page_assets.S ${gen}/page_assets.cc
  COMMAND ${CMAKE_COMMAND} -DWEB=${web} -DMODULES=${TV_PAGE_MODULES} -DNODE=${TV_NODE} -DOUT=${CMAKE_BINARY_DIR}/page
          -DGEN=${gen} -P ${CMAKE_SOURCE_DIR}/cmake/page_assets.cmake
  DEPENDS ${modules_stamp} ${web}/dashboard.html ${web}/tailwind.config.js ${web}/page.css
          ${CMAKE_SOURCE_DIR}/cmake/page_assets.cmake
  COMMENT "Building the page's asset tree"
  VERBATIM)
add_library(tv_page_assets STATIC ${gen}/page_assets.S ${gen}/page_assets.cc)
target_link_libraries(tv_page_assets PUBLIC tv_http)
