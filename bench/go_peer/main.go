// The Go net/http peer of the server benchmark: the same answer as tarnvale's for a path
// no route takes (404 "404 page not found"), from Go's default mux, with keep-alive off as
// on tarnvale's TCP listener.
//
//	go_peer ADDR
package main

import (
	"log"
	"net/http"
	"os"
)

func main() {
	if len(os.Args) != 2 {
		log.Fatal("usage: go_peer ADDR")
	}
	srv := &http.Server{Addr: os.Args[1], Handler: http.NewServeMux()}
	srv.SetKeepAlivesEnabled(false)
	log.Fatal(srv.ListenAndServe())
}
